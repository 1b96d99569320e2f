#pragma once
// The console's push button.
//
// A button is enabled exactly when it has an `onPressed` action and is not
// busy. It takes the focus only from the keyboard (Tab), never by itself and
// never from a click, and Space, Return or Enter activate it while it holds
// the focus. A busy button keeps its label and shows a spinner in place of
// its glyph. A disabled button draws its content at 0.4 alpha; a disabled
// primary one (not busy) instead looks like an unavailable control: `group`
// fill, 1 px separator, `textSecondary` content.
//
//   ┌─ radius 6 ───────────────────────────────────────┐
//   │ padX │ [spinner r6 + 6 | glyph 14 (+5)] label │ padX │   padX 12 / 8 compact
//   └──────────────────────────────────────────────────┘   padY  5 / 3 compact

#include "kit/Icon.h"
#include "kit/Theme.h"

#include <QAbstractButton>

class QPainter;

#include <functional>
#include <optional>

namespace quillane {

class VelmoraPressable;

enum class VelmoraButtonKind { primary, secondary, destructive, plain };

class VelmoraButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Config {
        QString label{};
        VelmoraGlyph icon = VelmoraGlyph::none;
        VelmoraButtonKind kind = VelmoraButtonKind::secondary;
        bool compact = false;
        bool busy = false;
        std::function<void()> onPressed{}; // none: the button is disabled
    };

    explicit VelmoraButton(QWidget* parent = nullptr);
    explicit VelmoraButton(Config config, QWidget* parent = nullptr);

    void configure(Config config);
    const Config& config() const { return m_config; }

    // Single fields, for owners that push one value at a time.
    void setBusy(bool busy);
    void setOnPressed(std::function<void()> onPressed);

    QString label() const { return m_config.label; }
    bool isBusy() const { return m_config.busy; }

    // Colours of the current look, for tests and for subclasses.
    struct Look {
        QColor fill;    // invalid: nothing painted
        QColor content; // text, glyph and spinner
        QColor border;  // invalid: no border
        int borderWidth = 0;
    };
    Look look() const;
    // The look of a button of `kind` in those states.
    static Look lookOf(const VelmoraPalette& palette, VelmoraButtonKind kind, bool enabled, bool hovered, bool down,
                       bool busy = false);

    // A button drawn where no button widget stands: a control that paints
    // hundreds of buttons itself gives each the size and face a button of
    // the same label, glyph and kind would have (not compact, never busy).
    struct Face {
        QString label;
        VelmoraGlyph icon = VelmoraGlyph::none;
        VelmoraButtonKind kind = VelmoraButtonKind::secondary;
        bool enabled = true;
        bool hovered = false;
        bool down = false;
    };
    // `on` gives the font and the palette; `rect` has the size faceSize gives.
    static QSize faceSize(const QWidget* on, const QString& label, VelmoraGlyph icon);
    static void paintFace(QPainter& painter, const QWidget* on, const QRect& rect, const Face& face);

    // Where the spinner or glyph sits (empty when there is neither).
    QRect glyphRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Content;
    void apply();
    Content content() const;
    QSize contentSize() const;
    // The label's width in `font`. Layouts ask a button for its size many
    // times over (hundreds of buttons in a flow), and each measure shapes
    // the text: it is kept until the label or the font changes.
    int labelWidth(const QFont& font) const;
    QMargins padding() const;

    Config m_config;
    VelmoraPressable* m_pointer;
    struct MeasuredLabel {
        QFont font;
        int width = 0;
    };
    mutable std::optional<MeasuredLabel> m_labelWidth;
};

} // namespace quillane
