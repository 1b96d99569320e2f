#pragma once
// A wrapping row of buttons painted by one widget, for a screen that offers
// hundreds of actions side by side: a button widget each would cost more to
// make, measure and lay out than everything else the screen shows.
//
//   [▤ News] [▤ Sports] [▤ Kids] [▤ Movies]      rows wrap like words,
//   [▤ Music] [Remove from bundle]                space::regular apart
//
// Each entry looks like a VelmoraButton of its kind (hover and press
// tints, disabled without an action) and is reached as one: every enabled
// entry is a stop of its own for Tab and Shift+Tab, and the arrow keys move
// to the next (Right, Down) or previous (Left, Up) one; past the last entry
// (or before the first) the focus leaves the row as usual. Space, Return or
// Enter press the entry that holds the focus (ringed); a click presses the
// entry under the pointer without taking the focus. Assistive tools see a
// group of push buttons, each named by its label, with the press action.

#include "kit/Button.h"
#include "kit/PaintedAccessible.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <vector>

namespace quillane {

class VelmoraButtonFlow : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString identifier; // names the entry for tests and assistive tools
        QString label;
        VelmoraGlyph icon = VelmoraGlyph::none;
        VelmoraButtonKind kind = VelmoraButtonKind::secondary;
        std::function<void()> onPressed{}; // none: the entry is disabled
    };

    explicit VelmoraButtonFlow(QWidget* parent = nullptr);
    ~VelmoraButtonFlow() override;

    void setEntries(std::vector<Entry> entries);

    // Assistive tools read the row only while it lives.
    const VelmoraPaintedLife& accessibleLife() const { return m_life; }

    int count() const { return int(m_entries.size()); }
    const Entry& entry(int index) const { return m_entries[size_t(index)]; }
    // The index of the entry with `identifier`, or -1.
    int indexOf(const QString& identifier) const { return m_index.value(identifier, -1); }
    bool isEntryEnabled(int index) const;
    // Where entry `index` lies; empty for an index out of range.
    QRect entryRect(int index) const;
    // The entry under `pos`, or -1.
    int entryAt(QPoint pos) const;
    // The entry that holds the focus while the row has it: an enabled one,
    // or -1 when none is.
    int current() const { return m_current; }
    int hovered() const { return m_hovered; }
    // Runs the action of entry `index` as a click does, when it has one.
    void press(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    // Each entry's size, from its label, glyph and the font.
    void measure();
    // Places the entries in rows `width` wide; with `rects`, keeps where
    // each lies. Answers the height the rows take.
    int arrange(int width, std::vector<QRect>* rects) const;
    // Entry `index` as it looks neither hovered nor pressed.
    QPixmap restingFace(int index, const VelmoraButton::Face& face) const;
    void setHovered(int index);
    void setPressed(int index);
    void setCurrent(int index);
    // The next enabled entry after `from` (or before it), or -1.
    int nextEnabled(int from, bool forward) const;
    void updateFocusPolicy();

    std::vector<Entry> m_entries;
    QHash<QString, int> m_index;
    std::vector<QSize> m_sizes;
    QFont m_measuredFont; // the font m_sizes were measured in
    quint64 m_looks = 0; // names the entries, font and theme the faces are drawn for
    std::vector<QRect> m_rects; // for the current width
    mutable std::pair<int, int> m_heightFor{-1, 0}; // the last width asked, and its height
    int m_hovered = -1;
    int m_pressed = -1;
    int m_current = -1;
    VelmoraPaintedLife m_life;
};

} // namespace quillane
