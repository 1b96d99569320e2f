#pragma once
// The rows of an open group of findings, painted. Only the rows in view are
// drawn, and laying them out is a running sum of two fixed heights, so a
// group costs what the screenful costs, not what its 300 rows would cost
// as widgets.
//
//   row:  │12│ message (body, …)                │ › (12, textTertiary) │12│   8 px above and below
//         │  │ type id (caption, …)             │                      │  │
//         │    ──────────── 1 px separator from 12 px in ────────────────│
//
// A row without a subtitle is one line high; a row that opens its object
// has the chevron, the hover fill and the pointing hand. As with one widget
// per row, every row that opens is a stop of its own for Tab and Shift+Tab
// (the current row, ringed), and Space, Return or Enter open its object;
// other keys go on to the scrolling view. Assistive tools see a list with
// one item per row (see FindingListingAccessible).

#include "console/state/PublishStore.h"
#include "kit/PaintedAccessible.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace quillane {

// One row of an open group, as it shows.
struct FindingRow {
    QString identifier; // "finding-", the group's code, "-" and the object id
    QString title;      // the message, a left-to-right sentence (serverSentence)
    QString subtitle;   // "type id", else the catalogue source (each isolated and marked), else empty (none)
    QString objectType;
    QString objectId;

    // Only a finding that names both its object's type and id opens it.
    bool opens() const { return !objectType.isEmpty() && !objectId.isEmpty(); }
    friend bool operator==(const FindingRow&, const FindingRow&) = default;
};

// The rows a group lists: its first 300 findings, in order.
std::vector<FindingRow> findingRows(const FindingGroup& group);

class FindingListing : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxRows = 300;

    using OpenAction = std::function<void(const QString& type, const QString& id)>;

    FindingListing(std::vector<FindingRow> rows, OpenAction onOpen, QWidget* parent = nullptr);
    ~FindingListing() override;

    // Assistive tools read the listing only while it lives.
    const VelmoraPaintedLife& accessibleLife() const { return m_life; }

    int count() const { return int(m_rows.size()); }
    const FindingRow& row(int index) const { return m_rows[size_t(index)]; }
    // The index of the row with `identifier`, or -1.
    int indexOf(const QString& identifier) const;
    // Where row `index` lies (the separator under it excluded); empty for
    // an index out of range.
    QRect rowRect(int index) const;
    // The row under `pos`, or -1 (on a separator or below the last row).
    int rowAt(QPoint pos) const;
    // The row that holds the keyboard focus while the listing has it:
    // always one that opens, or -1 when none does.
    int current() const { return m_current; }
    int hovered() const { return m_hovered; }
    // The rows the last paint drew: [first, last).
    std::pair<int, int> lastPainted() const { return m_lastPainted; }
    // Opens the object of row `index` when the row names one.
    void open(int index);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    struct Metrics {
        int title = 0;    // line heights
        int subtitle = 0;
    };
    void layoutRows();
    void setHovered(int index);
    void setCurrent(int index);
    // Rings the current row and brings it into view.
    void showCurrent();
    // The next row after `from` (or before it) that opens, or -1.
    int nextOpening(int from, bool forward) const;

    std::vector<FindingRow> m_rows;
    OpenAction m_onOpen;
    Metrics m_metrics;
    // Top of every row, and the total height at the end.
    std::vector<int> m_tops{0};
    int m_hovered = -1;
    int m_pressed = -1;
    int m_current = -1;
    std::pair<int, int> m_lastPainted{0, 0};
    VelmoraPaintedLife m_life;
};

} // namespace quillane
