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
// has the chevron, the hover fill and the pointing hand. The listing takes
// the focus with Tab when any row opens: Up, Down, Home and End move the
// current row (ringed), Space, Return and Enter open its object.

#include "console/state/PublishStore.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace quillane {

// One row of an open group, as it shows.
struct FindingRow {
    QString identifier; // "finding-", the group's code, "-" and the object id
    QString title;      // the message
    QString subtitle;   // "type id", else the catalogue source, else empty (none)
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

    int count() const { return int(m_rows.size()); }
    const FindingRow& row(int index) const { return m_rows[size_t(index)]; }
    // The index of the row with `identifier`, or -1.
    int indexOf(const QString& identifier) const;
    // Where row `index` lies (the separator under it excluded); empty for
    // an index out of range.
    QRect rowRect(int index) const;
    // The row under `pos`, or -1 (on a separator or below the last row).
    int rowAt(QPoint pos) const;
    int current() const { return m_current; }
    int hovered() const { return m_hovered; }
    // The rows the last paint drew: [first, last).
    std::pair<int, int> lastPainted() const { return m_lastPainted; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Metrics {
        int title = 0;    // line heights
        int subtitle = 0;
    };
    void layoutRows();
    void setHovered(int index);
    void setCurrent(int index);
    void open(int index);

    std::vector<FindingRow> m_rows;
    OpenAction m_onOpen;
    Metrics m_metrics;
    // Top of every row, and the total height at the end.
    std::vector<int> m_tops{0};
    int m_hovered = -1;
    int m_pressed = -1;
    int m_current = 0;
    std::pair<int, int> m_lastPainted{0, 0};
};

} // namespace quillane
