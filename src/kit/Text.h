#pragma once
// Text styles by role, and the kit's plain-text label.
//
// Sizes are logical pixels (a 13 px body is what a 13 pt body is on the
// platform the console was designed on). Screens pick a role; they never
// build fonts of their own.

#include "kit/Theme.h"

#include <QFont>
#include <QLabel>

#include <optional>

namespace quillane {

struct VelmoraTextStyle {
    QFont font;
    QColor color;
    qreal lineHeight = 1.25; // multiple of the pixel size

    int pixelSize() const { return font.pixelSize(); }
    // Height of one line: the pixel size times the line height, rounded up.
    int lineHeightPx() const;
};

enum class VelmoraTextRole { body, secondary, caption, headline, title };

// The five text styles, resolved against the palette of `context`.
//
// | role      | px | weight  | colour                       |
// |-----------|----|---------|------------------------------|
// | body      | 13 | given/400 | given, else text           |
// | secondary | 13 | 400     | textSecondary                |
// | caption   | 11 | 400     | given, else textSecondary    |
// | headline  | 15 | 600     | text                         |
// | title     | 22 | 700     | text (letter spacing +0.2)   |
// All: line height 1.25, letter spacing -0.1 (title +0.2), no decoration.
struct VelmoraText {
    VelmoraText() = delete;

    static VelmoraTextStyle body(const QWidget* context, std::optional<VelmoraRole> color = {},
                                 std::optional<int> weight = {});
    static VelmoraTextStyle secondary(const QWidget* context);
    static VelmoraTextStyle caption(const QWidget* context, std::optional<VelmoraRole> color = {});
    static VelmoraTextStyle headline(const QWidget* context);
    static VelmoraTextStyle title(const QWidget* context);

    // The platform's default text style that every role starts from.
    static QFont base();
};

// A text style by role, kept by persistent widgets so that they can resolve
// it again when the appearance changes.
struct VelmoraTextRecipe {
    VelmoraTextRecipe(VelmoraTextRole role = VelmoraTextRole::body, std::optional<VelmoraRole> color = {},
                    std::optional<int> weight = {}, std::optional<int> pixelSize = {})
        : role(role), color(color), weight(weight), pixelSize(pixelSize)
    {
    }

    VelmoraTextRole role;
    std::optional<VelmoraRole> color;  // body and caption only
    std::optional<int> weight;         // body and caption (400, 600, 700)
    std::optional<int> pixelSize;      // a size of its own (the nav bar title's 14 px)

    VelmoraTextStyle resolve(const QWidget* context) const;
    friend bool operator==(const VelmoraTextRecipe&, const VelmoraTextRecipe&) = default;
};

// A label that always shows plain text in a kit text style. It follows the
// appearance, can end a single line in an ellipsis instead of growing, and
// sets its text only when it differs (so a selection survives).
class VelmoraLabel : public QLabel {
    Q_OBJECT
public:
    explicit VelmoraLabel(QWidget* parent = nullptr);
    explicit VelmoraLabel(const QString& text, VelmoraTextRecipe recipe = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return QLabel::text(); }

    void setRecipe(const VelmoraTextRecipe& recipe);
    const VelmoraTextRecipe& recipe() const { return m_recipe; }

    // One line that ends in "…" when it does not fit; such a label asks for
    // no minimum width, so it never pushes its neighbours out.
    void setElided(bool elided);
    bool isElided() const { return m_elided; }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    VelmoraTextRecipe m_recipe;
    bool m_elided = false;
};

} // namespace quillane
