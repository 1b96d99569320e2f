#include "console/ui/widgets/FirstFrame.h"

#include "core/Async.h"

#include <QPointer>

namespace quillane {

void startAfterFirstFrame(QWidget* widget, bool& started, std::function<void()> action)
{
    if (started)
        return;
    started = true;
    QPointer<QWidget> shown(widget);
    runAfterFrame(widget, [shown, action = std::move(action)] {
        if (shown && shown->isVisible())
            action();
    });
}

} // namespace quillane
