/*
 * Rebuilds a box layout so that it holds a new list of widgets. It reuses the widgets that stay
 * and schedules the dropped ones for deletion.
 */
#include "kit/Children.h"

namespace quillane::kitchildren {

void replace(QBoxLayout* layout, QList<QPointer<QWidget>>& held, const QList<QWidget*>& next,
             const std::function<void(QBoxLayout*, QWidget*, int)>& add)
{
    // Only the layout items are freed here. The widgets stay children of the layout's parent
    // widget.
    while (QLayoutItem* item = layout->takeAt(0))
        delete item; // the item only; its widget is kept or dropped below
    for (const QPointer<QWidget>& old : std::as_const(held)) {
        if (old && !next.contains(old.data())) {
            old->hide();
            old->deleteLater();
        }
    }
    held.clear();
    for (int i = 0; i < next.size(); ++i) {
        QWidget* w = next[i];
        // Null entries are skipped and left out of held, but add still receives each widget's
        // index within next.
        if (!w)
            continue;
        if (add)
            add(layout, w, i);
        else
            layout->addWidget(w);
        held.append(w);
    }
}

} // namespace quillane::kitchildren
