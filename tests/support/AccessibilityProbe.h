#pragma once
// Accessibility as an assistive tool has it, in process: active, with an
// update handler that reads the interface of every event as a screen
// reader does (name, state, rectangle), and with Qt's accessibility cache
// logging on, which prints every interface the cache deletes: its name,
// state and rectangle read while its widget is being destroyed, or
// "invalid". The probe keeps those lines; it restores everything when it
// goes.

#include <QAccessible>
#include <QLoggingCategory>
#include <QStringList>

namespace quillane::test {

class AccessibilityProbe {
public:
    AccessibilityProbe()
    {
        s_probe = this;
        m_handler = QAccessible::installUpdateHandler(&AccessibilityProbe::onEvent);
        m_messages = qInstallMessageHandler(&AccessibilityProbe::onMessage);
        QLoggingCategory::setFilterRules(QStringLiteral("qt.accessibility.cache.debug=true"));
        QAccessible::setActive(true);
    }

    ~AccessibilityProbe()
    {
        QAccessible::setActive(false);
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_messages);
        QAccessible::installUpdateHandler(m_handler);
        s_probe = nullptr;
    }

    AccessibilityProbe(const AccessibilityProbe&) = delete;
    AccessibilityProbe& operator=(const AccessibilityProbe&) = delete;

    // The cache's line for the deletion of `iface`, or empty when it was
    // not deleted (matched by address: only while it is not used again).
    QString deletionOf(const QAccessibleInterface* iface) const
    {
        const QString address = QStringLiteral("QAccessibleInterface(0x%1").arg(quintptr(iface), 0, 16);
        for (const QString& line : m_deletions) {
            if (line.contains(address))
                return line;
        }
        return {};
    }

    void clear() { m_deletions.clear(); }
    int events() const { return m_events; }

private:
    static void onEvent(QAccessibleEvent* event)
    {
        ++s_probe->m_events;
        if (QAccessibleInterface* iface = event->accessibleInterface(); iface && iface->isValid()) {
            (void)iface->text(QAccessible::Name);
            (void)iface->state();
            (void)iface->rect();
        }
    }

    static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && qstrcmp(context.category, "qt.accessibility.cache") == 0) {
            if (message.startsWith(QStringLiteral("delete - id:")))
                s_probe->m_deletions.append(message);
            return;
        }
        if (s_probe->m_messages)
            s_probe->m_messages(type, context, message);
    }

    static inline AccessibilityProbe* s_probe = nullptr;
    QAccessible::UpdateHandler m_handler = nullptr;
    QtMessageHandler m_messages = nullptr;
    QStringList m_deletions;
    int m_events = 0;
};

} // namespace quillane::test
