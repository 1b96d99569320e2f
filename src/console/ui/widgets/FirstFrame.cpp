#include "console/ui/widgets/FirstFrame.h"

#include "core/Async.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace quillane {

namespace {

// Watches every event until the first paint of its widget or of one of its
// descendants (a container may be drawn over entirely by its children).
class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget* widget, std::function<void()> action)
        : QObject(widget), m_widget(widget), m_action(std::move(action))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_action || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* painted = static_cast<QWidget*>(watched);
        if (painted != m_widget && !m_widget->isAncestorOf(painted))
            return false;
        QCoreApplication::instance()->removeEventFilter(this);
        runAfterFrame(m_widget, std::exchange(m_action, {}));
        deleteLater();
        return false;
    }

private:
    QWidget* m_widget; // the parent
    std::function<void()> m_action;
};

} // namespace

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

void runAfterFirstPaint(QWidget* widget, std::function<void()> action)
{
    if (widget && action)
        new FirstPaintWatch(widget, std::move(action));
}

} // namespace quillane
