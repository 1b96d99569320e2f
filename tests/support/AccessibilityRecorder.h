#pragma once
// Every accessibility event as a tool on the desktop's accessibility bus
// gets it, recorded in process: the platform's accessibility active, an
// update handler that keeps each event's texts (inserted, removed, value)
// and what the interface of its object reads at that moment (name, value,
// description, its whole text), and each event as the bridge reads it when
// it is sent (its type, and the role, name and focus of the interface it
// names). Restores the previous handler when it goes.
//
//   AccessibilityRecorder recorder;
//   ... type into a field ...
//   EXPECT_THAT(recorder.carrying(secret), IsEmpty());
//   EXPECT_THAT(recorder.textsFrom(editor), Each(onlyBullets));

#include <QAccessible>
#include <QAccessibleInterface>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <string>
#include <vector>

namespace quillane::test {

class AccessibilityRecorder {
public:
    // One text a tool could read: where it came from ("text-inserted",
    // "Value", ...) and from which object.
    struct Reading {
        const QObject* object = nullptr;
        QString what;
        QString text;
    };

    // One event as the bridge reads it.
    struct Heard {
        QAccessible::Event type = QAccessible::InvalidEvent;
        QPointer<QObject> object; // the widget the event names (a part's owner)
        int child = -1;           // the part, or -1 for the widget itself
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        bool focused = false;
    };

    AccessibilityRecorder()
    {
        s_recorder = this;
        m_previous = QAccessible::installUpdateHandler(&AccessibilityRecorder::onEvent);
        setActive(true);
    }

    ~AccessibilityRecorder()
    {
        setActive(false);
        QAccessible::installUpdateHandler(m_previous);
        s_recorder = nullptr;
    }

    AccessibilityRecorder(const AccessibilityRecorder&) = delete;
    AccessibilityRecorder& operator=(const AccessibilityRecorder&) = delete;

    const std::vector<Reading>& readings() const { return m_readings; }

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

    // The names of the items that events of `type` were about, oldest first.
    QStringList names(QAccessible::Event type) const
    {
        QStringList found;
        for (const Heard& h : heard(type))
            found << h.name;
        return found;
    }

    void clear()
    {
        m_heard.clear();
        m_readings.clear();
    }
    int events() const { return m_events; }

    // What the interfaces of `root` and every widget inside it read now.
    void readTree(QWidget* root)
    {
        if (!root)
            return;
        read(root, QAccessible::queryAccessibleInterface(root));
        for (QWidget* w : root->findChildren<QWidget*>())
            read(w, QAccessible::queryAccessibleInterface(w));
    }

    // The readings that hold `secret`, or any character of it when they
    // came from `editor` (the secret's own editor tells nothing but
    // bullets, one a character).
    std::vector<std::string> carrying(const QString& secret, const QObject* editor = nullptr) const
    {
        std::vector<std::string> found;
        for (const Reading& r : m_readings) {
            bool leaks = r.text.contains(secret);
            if (r.object == editor && r.what != QLatin1String("Name") && r.what != QLatin1String("Description")) {
                for (const QChar c : r.text)
                    leaks = leaks || secret.contains(c);
            }
            if (leaks)
                found.push_back((r.what + QStringLiteral(": ") + r.text).toStdString());
        }
        return found;
    }

    // The texts that events of `object` told of typed or removed text.
    QStringList textsFrom(const QObject* object) const
    {
        QStringList texts;
        for (const Reading& r : m_readings) {
            if (r.object == object && r.what.startsWith(QLatin1String("text-")))
                texts << r.text;
        }
        return texts;
    }

private:
    static void setActive(bool active)
    {
        if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(active);
    }

    void keep(const QObject* object, const char* what, const QString& text)
    {
        if (!text.isEmpty())
            m_readings.push_back({object, QString::fromLatin1(what), text});
    }

    void read(const QObject* object, QAccessibleInterface* iface)
    {
        if (!iface || !iface->isValid())
            return;
        keep(object, "Name", iface->text(QAccessible::Name));
        keep(object, "Value", iface->text(QAccessible::Value));
        keep(object, "Description", iface->text(QAccessible::Description));
        if (QAccessibleTextInterface* text = iface->textInterface())
            keep(object, "text", text->text(0, text->characterCount()));
    }

    void hear(QAccessibleEvent* event)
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
        m_heard.append(h);
    }

    static void onEvent(QAccessibleEvent* event)
    {
        AccessibilityRecorder* self = s_recorder;
        ++self->m_events;
        self->hear(event);
        const QObject* object = event->object();
        switch (event->type()) {
        case QAccessible::TextInserted:
            self->keep(object, "text-inserted", static_cast<QAccessibleTextInsertEvent*>(event)->textInserted());
            break;
        case QAccessible::TextRemoved:
            self->keep(object, "text-removed", static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved());
            break;
        case QAccessible::TextUpdated: {
            auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
            self->keep(object, "text-removed", update->textRemoved());
            self->keep(object, "text-inserted", update->textInserted());
            break;
        }
        case QAccessible::ValueChanged:
            self->keep(object, "value-changed", static_cast<QAccessibleValueChangeEvent*>(event)->value().toString());
            break;
        default:
            break;
        }
        if (event->type() != QAccessible::ObjectDestroyed)
            self->read(object, event->accessibleInterface());
    }

    static inline AccessibilityRecorder* s_recorder = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
    std::vector<Reading> m_readings;
    QList<Heard> m_heard;
    int m_events = 0;
};

} // namespace quillane::test
