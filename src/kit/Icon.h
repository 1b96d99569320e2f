#pragma once
// The kit's glyphs, drawn as vector strokes so that they stay sharp at any
// size and take any colour. Every kit control draws its glyphs through
// `VelmoraIcon::paint`.

#include "kit/Theme.h"

#include <QWidget>

#include <optional>

namespace quillane {

enum class VelmoraGlyph {
    none,
    television,   // the product mark; the channels section
    stack,        // stacked squares: bundles
    box,          // packages
    cloudUpload,  // publish
    docSearch,    // document with a magnifier: audit
    people,       // two people: users
    person,
    magnifier,
    clearCircle,  // filled circle with a cross: clearing a search
    chevronDown,
    chevronUp,
    chevronLeft,
    chevronRight,
    check,
    plus,
    minus,
    close,
    trash,
    pencil,
    refresh,
    warning,
    info,
    lock,
    copy,
    upload,
    download,
    sidebar,
    ellipsis,
};

// A glyph at a size, in a colour. The colour is a palette role (so that it
// follows the appearance) or, when given, a fixed colour.
class VelmoraIcon : public QWidget {
    Q_OBJECT
public:
    struct Config {
        VelmoraGlyph icon = VelmoraGlyph::none;
        int size = 16;
        VelmoraRole role = VelmoraRole::text;
        std::optional<QColor> color{};
    };

    explicit VelmoraIcon(QWidget* parent = nullptr);
    explicit VelmoraIcon(Config config, QWidget* parent = nullptr);

    void configure(const Config& config);
    const Config& config() const { return m_config; }

    QSize sizeHint() const override;

    // Draws `glyph` filling the square `rect` in `color`.
    static void paint(QPainter& painter, VelmoraGlyph glyph, const QRectF& rect, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Config m_config;
};

} // namespace quillane
