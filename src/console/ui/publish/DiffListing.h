#pragma once
// The object changes of the store's diff, painted. Only the changes in view
// are drawn, and laying them out is a running sum of fixed heights, so a
// diff of tens of thousands of changes costs what the screenful costs.
//
//   change:  │4│ type id  (kind)   (body 600, textSecondary)       title line
//            6 px
//            ╭ box: group fill, 1 px separator, radius 8 ─────────────────────────────╮
//            │12│ field (caption, 160) │8│ before (danger) │8│ → │8│ after (success) │12│  6 + body line + 6
//            │   ─────────────── 1 px separator from 12 px in ─────────────────────────│
//            ╰────────────────────────────────────────────────────────────────────────╯
//            16 px
//
// The two values share what the line leaves equally; a value too long for
// its half ends in "…" and shows whole in the line's tool tip. Only a start
// of a long value is laid out, so values of any length scroll alike.
// Assistive tools see a list with one item per change, named by its title
// and its lines (see DiffListingAccessible).

#include "console/api/ConsoleApi.h"
#include "kit/PaintedAccessible.h"
#include "kit/Text.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace quillane {

class PublishStore;

class DiffListing : public QWidget {
    Q_OBJECT
public:
    explicit DiffListing(PublishStore* store, QWidget* parent = nullptr);
    ~DiffListing() override;

    // Assistive tools read the listing only while it lives.
    const VelmoraPaintedLife& accessibleLife() const { return m_life; }

    // Lays the changes out again when the store holds another diff than the
    // one last laid out; nothing happens otherwise.
    void sync();

    // The changes laid out that the store still holds: none once the store
    // has gone, fewer while it holds a shorter diff not laid out yet.
    int count() const { return std::min(int(m_tops.size()) - 1, changes().size()); }
    // The whole of change `index` (title, box and the gap under it).
    QRect changeRect(int index) const;
    // What change `index` shows, top to bottom and left to right: the title
    // (its type and id isolated), then per field line the name, before, "→"
    // and after (each server text one isolated run), or "No field changes.".
    // Direction controls in server text show as marks (markedControls).
    QStringList texts(int index) const;
    // Change `index` as one text, as a person reads it: the title, then each
    // field line as "name: before → after" with the values whole, or "No
    // field changes.", one line each.
    QString readText(int index) const;
    // The change at `pos`, or -1 outside the listing.
    int changeAt(QPoint pos) const;
    // Where the parts of field line `line` of change `index` are drawn.
    struct FieldLine {
        QRect name, before, arrow, after;
    };
    FieldLine fieldLine(int index, int line) const;
    // The changes the last paint drew: [first, last).
    std::pair<int, int> lastPainted() const { return m_lastPainted; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Metrics {
        int title = 0; // title line
        int line = 0;  // field line, padding included
        int arrow = 0; // width of "→"
    };
    // The text styles of one paint.
    struct Styles {
        VelmoraTextStyle heading, caption, before, after, arrow;
    };
    const google::protobuf::RepeatedPtrField<cv1::ObjectChange>& changes() const;
    void layoutChanges();
    int indexAt(int y) const;
    // Top of the box of change `index`, under its title.
    int boxTop(int index) const;
    void paintChange(QPainter& painter, const Styles& styles, int index) const;
    QString toolTipAt(QPoint pos) const;

    QPointer<PublishStore> m_store;
    quint64 m_revision = 0;
    Metrics m_metrics;
    // Top of every change, and the total height at the end.
    std::vector<int> m_tops{0};
    std::pair<int, int> m_lastPainted{0, 0};
    VelmoraPaintedLife m_life;
};

} // namespace quillane
