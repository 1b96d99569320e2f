#pragma once
// Pop-up menus: a list of entries shown at a point of the window, the
// region that opens one on a secondary click, and the drop-down choice
// whose options are such a menu.
//
// A menu is a page of the window's navigator (never a QMenu): a fully
// transparent barrier named "Close menu" with the panel placed at a point,
// and no transition. A click outside the panel, or Escape, closes it
// without running any entry. A click on an enabled entry closes it and
// runs the entry's action once the page is gone, so that a sheet the
// action opens lies over the window and not over the menu. Separators and
// disabled entries do nothing.
//
//   panel (4 inside the window; fill F7F7F7 / 3A3A3C, 1 px separator,
//          radius 8, shadow 40000000 6 px down, blur 16):
//   ┌─4───────────────────────────────────────┐
//   │ ╭ 8 [glyph 13 | 6] label (body) 8 ╮     │  entry: 4 above and below, radius 4
//   │ 6 ───────── separator 1 px ────── 6     │  4 above and below
//   └─────────────────────────────────────────┘
//   width: the widest entry, at least minWidth, at most 360 (minWidth wins)
//   labels share one column: with any glyph in the menu, every label
//   starts after the glyph's place (13 + 6), glyph or not
//   height: every entry, but never more than the window (4 inside it) or
//   the screen's available height; a taller list scrolls inside the panel
//   (a kit scroll bar at its right edge), by wheel and by keyboard
//
//   keys: Up/Down, Page Up/Down, Home/End move the current entry and keep
//   it in view; Return/Enter (or Space) chooses it; typed letters move to
//   the next entry whose label starts with them; Escape closes
//
//   select (exactly `width` wide; radius 6, 1 px separator, fill control /
//           group while disabled):
//   │ 8 │ text (body, …; textTertiary for the placeholder) │ 6 │ chevron 11 │ 8 │  5 above and below
//   a disabled select's value is textSecondary: a read-only value, not a placeholder

#include "kit/Icon.h"
#include "kit/Pending.h"
#include "kit/Theme.h"

#include <QCoroTask>
#include <QWidget>

class QScrollBar;
class QTimer;

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace quillane {

struct VelmoraMenuItem {
    bool separator = false;
    QString label{};
    std::function<void()> onSelected{};
    VelmoraGlyph icon = VelmoraGlyph::none;
    bool destructive = false;
    bool enabled = true; // false: greyed and inert (a note)

    // A thin line between groups of entries.
    static VelmoraMenuItem makeSeparator() { return {.separator = true, .enabled = false}; }
};

// The panel's width: as wide as its widest entry needs (`contentWidth`),
// at least `minWidth` and at most 360. When `minWidth` is above 360 it wins.
int velmoraMenuWidth(int contentWidth, int minWidth);

// Where the top-left corner of a panel of `panel` size goes when it is
// shown at `position` in an area of `area` size (the navigator): 4 px
// inside the area whenever it fits, else at the left or top margin.
QPoint velmoraMenuOrigin(QSize area, QSize panel, QPoint position);

// The tallest a panel may be in an area `areaHeight` high on a screen
// whose available height is `screenHeight` (0: unknown): 4 px inside both.
int velmoraMenuMaxHeight(int areaHeight, int screenHeight);

// `local` (a point of `widget`) in the coordinates of the navigator that
// `widget` lies in: the coordinates in which menus are placed.
QPoint velmoraMenuPosition(const QWidget* widget, QPoint local);

// Shows `items` as a menu whose top-left corner is at `position` (in the
// navigator's coordinates). `done` runs once the menu has closed and after
// the chosen entry's action; with an empty list nothing is shown and
// `done` runs at once.
void showVelmoraMenu(QWidget* context, const QList<VelmoraMenuItem>& items, QPoint position, int minWidth,
                     std::function<void()> done);
// The same as a task that completes once the menu has closed.
QCoro::Task<> showVelmoraMenu(QWidget* context, QList<VelmoraMenuItem> items, QPoint position,
                              int minWidth = 180);

// The painted panel of an open menu (object name "velmora-menu"). It takes
// the keyboard focus when the menu opens; its current entry is the
// highlighted one, set by the pointer or by the keys.
class VelmoraMenuPanel : public QWidget {
    Q_OBJECT
public:
    VelmoraMenuPanel(QList<VelmoraMenuItem> items, int minWidth, std::function<void(int index)> onChosen,
                     QWidget* parent = nullptr);

    const QList<VelmoraMenuItem>& items() const { return m_items; }
    // Item `index`'s rectangle, in this widget's coordinates (scrolled).
    QRect itemRect(int index) const;
    // Where item `index`'s label is drawn, in this widget's coordinates.
    QRect textRect(int index) const;
    // The part of the panel that shows entries (inside its padding).
    QRect viewport() const;
    // The entry that is highlighted (under the pointer or moved to by the
    // keys), or -1.
    int highlighted() const { return m_highlighted; }
    // Colours of item `index` as drawn now: fill (invalid: none) and content.
    std::pair<QColor, QColor> itemColors(int index) const;
    // Chooses entry `index` as a click on it does (nothing for a separator
    // or a disabled entry).
    void choose(int index);

    // The tallest the panel may be (0: no limit); a taller list scrolls.
    void setHeightLimit(int height);
    // How far the list is scrolled, in pixels from its top.
    int scrollOffset() const;
    QScrollBar* scrollBar() const { return m_bar; }
    // Scrolls as little as needed to show item `index` whole.
    void scrollTo(int index);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int itemAt(QPoint point) const;
    int itemHeight(int index) const;
    int itemTop(int index) const;
    int contentHeight() const;
    int textIndent() const;
    bool scrolls() const;
    bool selectable(int index) const;
    void setHighlighted(int index);
    void moveTo(int index);
    // The next selectable entry from `from` in steps of `step` (±1), or -1.
    int nextSelectable(int from, int step) const;
    int pageFrom(int index, int direction) const;
    void typeAhead(const QString& text);
    void layoutScrollBar();

    QList<VelmoraMenuItem> m_items;
    int m_minWidth;
    std::function<void(int)> m_onChosen;
    int m_highlighted = -1;
    int m_pressed = -1;
    int m_heightLimit = 0;
    QScrollBar* m_bar;
    QString m_typed;
    QTimer* m_typedTimer;
    mutable std::vector<int> m_tops; // each entry's top, then the list's height
};

// Opens a menu on a secondary click anywhere on its child: `onOpen` first
// (when given), then `items()` shown at the pointer with the default
// minimum width. The click still reaches the child's own handlers.
class VelmoraContextMenuRegion : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::function<QList<VelmoraMenuItem>()> items{}; // none: no menu
        std::function<void()> onOpen{};
    };

    explicit VelmoraContextMenuRegion(QWidget* parent = nullptr);
    explicit VelmoraContextMenuRegion(Config config, QWidget* parent = nullptr);

    void configure(Config config);
    const Config& config() const { return m_config; }

    // The child fills the region; taken over, a replaced one is deleted later.
    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    Config m_config;
    QPointer<QWidget> m_child;
};

// The drop-down choice by option index; `VelmoraSelect<T>` maps values onto it.
class VelmoraSelectControl : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QStringList options{};
        int selected = -1; // -1: the placeholder shows
        QString placeholder{};
        int width = 200;
        std::function<void(int)> onChosen{}; // none: disabled
    };

    explicit VelmoraSelectControl(QWidget* parent = nullptr);

    void configureIndices(Config config);
    const Config& indexConfig() const { return m_config; }

    bool isSelectEnabled() const { return bool(m_config.onChosen); }
    QString shownText() const;
    QColor textColor() const;
    QRect chevronRect() const;
    // Opens the options menu, as a click does (nothing when disabled).
    void openMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Config m_config;
};

template <typename T>
class VelmoraSelect : public VelmoraSelectControl {
public:
    struct Config {
        QList<std::pair<T, QString>> options{}; // value and its text, in menu order
        std::optional<T> value{};               // the placeholder shows when not among the options
        std::function<void(const T&)> onChanged{};
        QString placeholder{};
        int width = 200;
    };

    explicit VelmoraSelect(QWidget* parent = nullptr) : VelmoraSelectControl(parent) {}
    explicit VelmoraSelect(Config config, QWidget* parent = nullptr) : VelmoraSelectControl(parent)
    {
        configure(std::move(config));
    }

    void configure(Config config)
    {
        m_typed = std::move(config);
        VelmoraSelectControl::Config indices;
        QList<T> values;
        for (int i = 0; i < m_typed.options.size(); ++i) {
            indices.options.append(m_typed.options[i].second);
            values.append(m_typed.options[i].first);
            if (indices.selected < 0 && m_typed.value && m_typed.options[i].first == *m_typed.value)
                indices.selected = i;
        }
        indices.placeholder = m_typed.placeholder;
        indices.width = m_typed.width;
        if (m_typed.onChanged) {
            // The values and the callback are copied: the menu's action runs
            // after the menu is gone, when this select may be reconfigured.
            indices.onChosen = [changed = m_typed.onChanged, values](int index) {
                if (index >= 0 && index < values.size())
                    changed(values.at(index));
            };
        }
        configureIndices(std::move(indices));
    }

    const Config& config() const { return m_typed; }

private:
    Config m_typed;
};

} // namespace quillane
