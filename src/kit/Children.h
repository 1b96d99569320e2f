#pragma once
// How kit containers take over the widgets a caller gives them, and a
// helper for callers that keep a list of widgets in step with keyed data.

#include <QBoxLayout>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace quillane {

namespace kitchildren {

// Makes `layout` hold exactly `next`, in order, each added by `add` (or
// plainly). The layout's parent widget takes the widgets over; widgets in
// `held` that are not in `next` are deleted later. `held` becomes `next`.
void replace(QBoxLayout* layout, QList<QPointer<QWidget>>& held, const QList<QWidget*>& next,
             const std::function<void(QBoxLayout*, QWidget*, int)>& add = {});

// Puts `next` in `slot` in place of the widget held there, which is taken
// out of `layout` (when given), hidden and deleted later; `place` then takes
// `next` over. Does nothing when `next` is already held.
template <typename W>
void replaceOne(QPointer<W>& slot, W* next, QLayout* layout, const std::function<void(W*)>& place)
{
    if (next == slot)
        return;
    if (slot) {
        if (layout)
            layout->removeWidget(slot);
        slot->hide();
        slot->deleteLater();
    }
    slot = next;
    if (next)
        place(next);
}

} // namespace kitchildren

// Keeps one widget per key, for lists of rows, cards or columns that a
// screen refreshes from a store: `sync` returns the widgets for `keys` in
// order, keeping those it already has (so focus, hover and scroll survive),
// making the missing ones with `make`, and deleting later the ones whose
// key is gone.
template <typename W>
class VelmoraKeyedWidgets {
public:
    QList<W*> sync(const QStringList& keys, const std::function<W*(const QString& key)>& make)
    {
        QHash<QString, QPointer<W>> next;
        QList<W*> ordered;
        for (const QString& key : keys) {
            if (next.contains(key))
                continue; // a duplicate key shows once
            W* widget = m_widgets.value(key);
            if (!widget)
                widget = make(key);
            next.insert(key, widget);
            ordered.append(widget);
        }
        for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
            if (it.value() && !next.contains(it.key()))
                it.value()->deleteLater();
        }
        m_widgets = std::move(next);
        return ordered;
    }

    W* find(const QString& key) const { return m_widgets.value(key); }

private:
    QHash<QString, QPointer<W>> m_widgets;
};

// A QList<W*> as the QList<QWidget*> that containers take.
template <typename W>
QList<QWidget*> asWidgets(const QList<W*>& widgets)
{
    return QList<QWidget*>(widgets.cbegin(), widgets.cend());
}

} // namespace quillane
