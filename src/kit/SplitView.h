#pragma once
// The two split layouts and their draggable divider.
//
//   split view:  │ sidebar S │▕ 7 ▏│ content (rest) │      S in [140, clamp(0.35 W, 140, 360)]
//   split pane:  │ main (rest) │▕ 7 ▏│ detail D │        D in [minDetail, max(minDetail, clamp(W - 280, 320, 1200))]
//
// Each remembers the width the user dragged to and shows it clamped to the
// bounds of the current width, so a window that narrows and widens again
// gets the chosen width back. The bounds never cross, whatever the width and
// the minimum detail width.

#include "kit/Theme.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillane {

// An interval whose lower end is never above its upper end.
struct VelmoraSplitBounds {
    double lo;
    double hi;
    double clamp(double value) const;
};


// Sidebar widths allowed in a split view `width` pixels wide.
VelmoraSplitBounds velmoraSidebarBounds(double width);
// Detail widths allowed in a split pane `width` pixels wide.
VelmoraSplitBounds velmoraDetailBounds(double width, double minDetailWidth);

// A 7 px strip with a centred 1 px `separator` line; a horizontal drag that
// starts on it reports each movement's distance.
class VelmoraSplitDivider : public QWidget {
    Q_OBJECT
public:
    explicit VelmoraSplitDivider(std::function<void(double dx)> onDrag, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {tokens::size::divider, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(double)> m_onDrag;
    bool m_dragging = false;
    double m_lastX = 0;
};

class VelmoraSplitView : public QWidget {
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

    // Both are taken over; a replaced one is deleted later.
    void setSidebar(QWidget* sidebar);
    void setContent(QWidget* content);
    QWidget* sidebar() const { return m_sidebar; }
    QWidget* content() const { return m_content; }
    VelmoraSplitDivider* divider() const { return m_divider; }

    // The width the user chose, and the one shown now (0 while hidden).
    double chosenSidebarWidth() const { return m_side; }
    int shownSidebarWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void dragged(double dx);

    Config m_config;
    double m_side;
    QPointer<QWidget> m_sidebar;
    QPointer<QWidget> m_content;
    VelmoraSplitDivider* m_divider;
};

class VelmoraSplitPane : public QWidget {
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

    // Both are taken over; a replaced one is deleted later.
    void setMain(QWidget* main);
    void setDetail(QWidget* detail);
    QWidget* main() const { return m_main; }
    QWidget* detail() const { return m_detail; }
    VelmoraSplitDivider* divider() const { return m_divider; }

    double chosenDetailWidth() const { return m_w; }
    int shownDetailWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void dragged(double dx);

    Config m_config;
    double m_w;
    QPointer<QWidget> m_main;
    QPointer<QWidget> m_detail;
    VelmoraSplitDivider* m_divider;
};

} // namespace quillane
