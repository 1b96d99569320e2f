#pragma once
// The two split layouts and their draggable divider.
//
//   split view:  │ sidebar S │▕ 7 ▏│ content (rest) │      S in [140, clamp(0.35 W, 140, 360)]
//   split pane:  │ main (rest) │▕ 7 ▏│ detail D │        D in [minDetail, max(minDetail, clamp(W - 280, 320, 1200))]
//                and, when the main view names a least width M, D <= W - 7 - M (never below minDetail):
//                the detail gives way before the main view is cramped, but not below
//                the width its content names (the main view scrolls then)
//
// Both are one core (`VelmoraSplit`): a sized pane on one side, the divider,
// and the rest. The core remembers the width the user dragged the sized pane
// to and shows it clamped to the bounds of the current width, so a window
// that narrows and widens again gets the chosen width back. The bounds never
// cross, whatever the width and the minimum detail width.

#include "kit/Theme.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillane {

// An interval whose lower end is never above its upper end.
struct VelmoraSplitBounds {
    double lo;
    double hi;
    double clamp(double value) const;
};

// Sidebar widths allowed in a split view `width` pixels wide.
VelmoraSplitBounds velmoraSidebarBounds(double width);
// Detail widths allowed in a split pane `width` pixels wide whose main view
// wants at least `mainMinimum` (0: no such wish).
VelmoraSplitBounds velmoraDetailBounds(double width, double minDetailWidth, double mainMinimum = 0);

// A 7 px strip with a centred 1 px `separator` line; a horizontal drag that
// starts on it reports each movement's distance. The part of the strip
// before the line takes `leadingFill` when one is given, so that the pane
// before it (the sidebar) reaches the line. The part after the line is not
// painted: a pane laid out beneath it shows through.
class VelmoraSplitDivider : public QWidget {
    Q_OBJECT
public:
    explicit VelmoraSplitDivider(std::function<void(double dx)> onDrag, QWidget* parent = nullptr);

    void setLeadingFill(std::optional<VelmoraRole> role);
    // The x of the line within the strip.
    int lineX() const { return width() / 2; }

    QSize sizeHint() const override { return {tokens::size::divider, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(double)> m_onDrag;
    std::optional<VelmoraRole> m_leadingFill;
    bool m_dragging = false;
    double m_lastX = 0;
};

// The core of both split layouts: a pane of a chosen width on `side`, the
// divider, and a pane taking the rest. `bounds` gives the widths that the
// sized pane may have in a given total width.
class VelmoraSplit : public QWidget {
    Q_OBJECT
public:
    enum class Side { leading, trailing };
    using Bounds = std::function<VelmoraSplitBounds(double width)>;

    VelmoraSplit(Side side, double initialWidth, Bounds bounds, QWidget* parent);

    VelmoraSplitDivider* divider() const { return m_divider; }
    // Lays the panes out again, for a change of the bounds (what a pane
    // wants may have changed).
    void relayout();
    // The width the user chose for the sized pane, and the one shown now
    // (0 while the sized pane is hidden).
    double chosenWidth() const { return m_chosen; }
    int shownWidth() const;

protected:
    // Both are taken over; a replaced one is deleted later.
    void setSizedPane(QWidget* pane);
    void setRestPane(QWidget* pane);
    QWidget* sizedPane() const { return m_sized; }
    QWidget* restPane() const { return m_rest; }
    // Hiding the sized pane hides the divider too; the rest takes it all.
    void setSizedShown(bool shown);
    // Lays the rest pane out from just after the divider's line, beneath
    // the strip's part after the line, instead of beside the strip.
    void setRestReachesLine(bool reaches);

    void resizeEvent(QResizeEvent* event) override;

private:
    void dragged(double dx);

    Side m_side;
    Bounds m_bounds;
    double m_chosen;
    bool m_sizedShown = true;
    bool m_restReachesLine = false;
    QPointer<QWidget> m_sized;
    QPointer<QWidget> m_rest;
    VelmoraSplitDivider* m_divider;
};

// The sidebar beside the section screens.
class VelmoraSplitView : public VelmoraSplit {
    Q_OBJECT
public:
    struct Config {
        bool showSidebar = true;
        int initialSidebarWidth = 200; // read once, when the view is made
    };

    explicit VelmoraSplitView(QWidget* parent = nullptr);
    explicit VelmoraSplitView(Config config, QWidget* parent = nullptr);

    void configure(const Config& config);
    const Config& config() const { return m_config; }

    void setSidebar(QWidget* sidebar) { setSizedPane(sidebar); }
    void setContent(QWidget* content) { setRestPane(content); }
    QWidget* sidebar() const { return sizedPane(); }
    QWidget* content() const { return restPane(); }

    double chosenSidebarWidth() const { return chosenWidth(); }
    int shownSidebarWidth() const { return shownWidth(); }

private:
    Config m_config;
};

// A resizable detail view beside a list.
class VelmoraSplitPane : public VelmoraSplit {
    Q_OBJECT
public:
    struct Config {
        int initialDetailWidth = 480; // read once, when the pane is made
        int minDetailWidth = 320;
    };

    explicit VelmoraSplitPane(QWidget* parent = nullptr);
    explicit VelmoraSplitPane(Config config, QWidget* parent = nullptr);

    void configure(const Config& config);
    const Config& config() const { return m_config; }

    void setMain(QWidget* main) { setRestPane(main); }
    // The width under which the main view is cramped (a table's columns),
    // asked on every layout: the detail narrows toward its minimum before
    // the main view goes below it.
    void setMainMinimum(std::function<int()> width);
    // The width under which the detail's content no longer fits, asked on
    // every layout (0: none): the detail keeps it above its minimum width,
    // and the main view scrolls instead.
    void setDetailMinimum(std::function<int()> width);
    void setDetail(QWidget* detail) { setSizedPane(detail); }
    QWidget* main() const { return restPane(); }
    QWidget* detail() const { return sizedPane(); }

    double chosenDetailWidth() const { return chosenWidth(); }
    int shownDetailWidth() const { return shownWidth(); }

private:
    Config m_config;
    std::function<int()> m_mainMinimum;
    std::function<int()> m_detailMinimum;
};

} // namespace quillane
