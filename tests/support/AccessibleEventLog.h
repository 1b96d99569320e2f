#pragma once
// What a tool on the desktop's accessibility bus hears, in process: the
// platform's accessibility turned on, as an attached tool turns it on, and
// an update handler that keeps every event Qt hands its bridge, read as
// the bridge reads it when the event is sent (its type, and the role, name
// and focus of the interface it names). The log restores everything when
// it goes.

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace quillane::test {

class AccessibleEventLog {
public:
    struct Heard {
        QAccessible::Event type = QAccessible::InvalidEvent;
        QPointer<QObject> object; // the widget the event names (a part's owner)
        int child = -1;           // the part, or -1 for the widget itself
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        bool focused = false;
    };

    AccessibleEventLog()
    {
        s_log = this;
        m_previous = QAccessible::installUpdateHandler(&AccessibleEventLog::onEvent);
        setActive(true);
    }

    ~AccessibleEventLog()
    {
        setActive(false);
        QAccessible::installUpdateHandler(m_previous);
        s_log = nullptr;
    }

    AccessibleEventLog(const AccessibleEventLog&) = delete;
    AccessibleEventLog& operator=(const AccessibleEventLog&) = delete;

    // The events of `type` about `object` (any object when null), in order.
    QList<Heard> heard(QAccessible::Event type, const QObject* object = nullptr) const
    {
        QList<Heard> found;
        for (const Heard& h : m_heard) {
            if (h.type == type && (!object || h.object == object))
                found.append(h);
        }
        return found;
    }

    void clear() { m_heard.clear(); }

private:
    static void setActive(bool active)
    {
        if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(active);
    }

    static void onEvent(QAccessibleEvent* event)
    {
        Heard h;
        h.type = event->type();
        h.object = event->object();
        h.child = event->child();
        if (event->type() != QAccessible::ObjectDestroyed) {
            QAccessibleInterface* iface = event->accessibleInterface();
            if (iface && iface->isValid()) {
                h.role = iface->role();
                h.name = iface->text(QAccessible::Name);
                h.focused = iface->state().focused;
            }
        }
        s_log->m_heard.append(h);
    }

    static inline AccessibleEventLog* s_log = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
    QList<Heard> m_heard;
};

} // namespace quillane::test
