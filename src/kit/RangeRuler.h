#pragma once
// The number plan as one horizontal ruler: a box per numbered range, a red
// box where two ranges overlap, a tick per number in use (a long red one for
// a number in no range), number labels at a readable spacing, and a line
// that describes the range under the pointer or warns about strays.
//
//   bar 36:    track (content, 1 px separator, radius 4)
//              block boxes 2 px in from top and bottom (colour × 0.22, × 0.38
//              hovered; 1 px colour × 0.9; radius 3; label 10.5 px 600 at 4,1)
//              overlap boxes (danger × 0.65, radius 3)
//              ticks: used 9 px, strays 18 px, ending 3 px above the bottom
//   labels 16: the numbers s, 2s, … (10 px, textTertiary) centred in 40 px
//              (wider for long numbers, never cut); past a break in the
//              axis, the largest number at the right end
//   2 px, then the information line (caption, at most 2 lines)
//
// Every position comes from `computeRangeRuler`, a plain function; the
// widget paints what it returns. Assistive tools see its blocks, overlaps
// and information line as items (see RangeRulerAccessible).
//
// The keyboard reaches the blocks through one Tab stop: the current block
// holds the focus ring and is described as the hovered one is; Left and
// Right, Home and End make another block current, Return or Space jumps to
// it as a click does.

#include "kit/PaintedAccessible.h"
#include "kit/RangeRulerLayout.h"
#include "kit/Theme.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace quillane {

class VelmoraRangeRuler : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QList<RangeRulerBlock> blocks{};
        QList<qint64> otherNumbers{};
        std::function<void(const QString& id)> onJump{}; // none: clicks do nothing
    };

    explicit VelmoraRangeRuler(QWidget* parent = nullptr);
    explicit VelmoraRangeRuler(Config config, QWidget* parent = nullptr);
    ~VelmoraRangeRuler() override;

    void configure(Config config);
    const Config& config() const { return m_config; }

    qint64 extent() const { return rangeRulerExtent(m_config.blocks, m_config.otherNumbers); }
    const RangeRulerLayout& currentLayout() const { return m_layout; }
    QString hoveredId() const { return m_hovered; }
    // The block the keys act on (empty: none), and the one that holds the
    // keyboard focus (the current block while the ruler has it).
    QString currentId() const { return m_current; }
    QString focusedId() const { return hasFocus() ? m_current : QString(); }

    // The painted parts ("ruler-block-", "ruler-overlap-", "ruler-info").
    QRect blockRect(const QString& id) const;
    QRect overlapRect(const QString& first, const QString& second) const;
    QRect infoRect() const;
    QColor blockColour(int index) const;
    // Counts the layouts made; assistive tools read the ruler while it lives.
    quint64 layoutRevision() const { return m_layoutRevision; }
    const VelmoraPaintedLife& accessibleLife() const { return m_life; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void relayout();
    void setHovered(const QString& id);
    // Makes the block `id` current; `tell`: tells assistive tools.
    void setCurrent(const QString& id, bool tell = true);
    int blockIndex(const QString& id) const;
    QString blockAt(QPointF point) const;
    int infoHeight(int width, const QString& text) const;
    QRegion changedRegion(const RangeRulerLayout& next);
    QRegion changedTicks(const RangeRulerLayout& next);
    void paintTicks(QPainter& painter);
    void paintBreak(QPainter& painter);
    // Each block's label, cut with "…", beside the overlap boxes.
    void paintBlockLabels(QPainter& painter, const QRegion& dirty);

    Config m_config;
    QString m_hovered;
    QString m_current;
    RangeRulerLayout m_layout;
    QList<qint64> m_usedSorted; // the layout's used numbers, ascending
    // The tick layer. Between two paints it collects the numbers whose
    // ticks changed and then draws again only the strips they lie in; a new
    // extent, size or colour draws it all.
    QPixmap m_ticks;
    struct TickKey {
        RangeRulerAxis axis{.extent = -1};
        QSize size;
        qreal ratio = 0;
        QColor used, stray;
        bool operator==(const TickKey&) const = default;
    } m_tickKey;
    QList<qint64> m_staleTicks;
    bool m_allTicksStale = true;
    quint64 m_layoutRevision = 0;
    VelmoraPaintedLife m_life;
};

} // namespace quillane
