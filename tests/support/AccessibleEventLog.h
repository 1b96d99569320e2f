#pragma once
// The accessibility events of one kind, as a tool hears them: the name of
// the item each one is about. Made after an AccessibilityProbe (which turns
// accessibility on), it takes the update handler over for its life.

#include <QAccessible>
#include <QStringList>

namespace quillane::test {

class AccessibleEventLog {
public:
    explicit AccessibleEventLog(QAccessible::Event type) : m_type(type)
    {
        s_log = this;
        m_previous = QAccessible::installUpdateHandler(&AccessibleEventLog::record);
    }
    ~AccessibleEventLog()
    {
        QAccessible::installUpdateHandler(m_previous);
        s_log = nullptr;
    }
    AccessibleEventLog(const AccessibleEventLog&) = delete;
    AccessibleEventLog& operator=(const AccessibleEventLog&) = delete;

    // The names of the items the events were about, oldest first.
    QStringList names;

private:
    static void record(QAccessibleEvent* event)
    {
        if (!s_log || event->type() != s_log->m_type)
            return;
        QAccessibleInterface* item = event->accessibleInterface();
        s_log->names << (item && item->isValid() ? item->text(QAccessible::Name) : QString());
    }

    static inline AccessibleEventLog* s_log = nullptr;
    QAccessible::Event m_type;
    QAccessible::UpdateHandler m_previous = nullptr;
};

} // namespace quillane::test
