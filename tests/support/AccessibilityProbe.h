#pragma once
// Accessibility as an assistive tool has it, in process: the platform's
// accessibility active (as a tool turns it on), with an update handler that
// reads the interface of every event as a screen reader does (name, role,
// state, rectangle, children) and, when asked, Qt's accessibility cache
// logging on, which prints every interface the cache deletes: its name,
// state and rectangle read while its widget is being destroyed, or
// "invalid". The probe keeps those lines; it restores everything when it
// goes.

#include <QAccessible>
#include <QLoggingCategory>
#include <QRect>
#include <QStringList>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <gtest/gtest.h>

#include <optional>

namespace quillane::test {

class AccessibilityProbe {
public:
    explicit AccessibilityProbe(bool logDeletions = true) : m_logs(logDeletions)
    {
        s_probe = this;
        m_handler = QAccessible::installUpdateHandler(&AccessibilityProbe::onEvent);
        if (m_logs) {
            m_messages = qInstallMessageHandler(&AccessibilityProbe::onMessage);
            QLoggingCategory::setFilterRules(QStringLiteral("qt.accessibility.cache.debug=true"));
        }
        setActive(true);
    }

    ~AccessibilityProbe()
    {
        setActive(false);
        if (m_logs) {
            QLoggingCategory::setFilterRules(QString());
            qInstallMessageHandler(m_messages);
        }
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

    // The cache's lines for those of `held` that were not deleted as
    // invalid: read while their widget went, or never deleted.
    QStringList readWhileDeleted(const QList<const QAccessibleInterface*>& held) const
    {
        QStringList read;
        for (const QAccessibleInterface* iface : held) {
            const QString line = deletionOf(iface);
            if (!line.endsWith(QStringLiteral(" invalid)")))
                read << (line.isEmpty() ? QStringLiteral("not deleted") : line);
        }
        return read;
    }

    // What a tool reads of an interface it holds, asked by its id: nothing
    // once Qt's cache has deleted it.
    struct Reading {
        bool valid = false;
        QString name;
        bool selected = false;
        QRect rect;
        int children = 0;
    };
    static std::optional<Reading> read(QAccessible::Id id)
    {
        QAccessibleInterface* iface = QAccessible::accessibleInterface(id);
        if (!iface)
            return std::nullopt;
        // A tool asks whatever it asks, whether the interface says it is
        // valid or not.
        const QAccessible::State state = iface->state();
        return Reading{.valid = iface->isValid() && !state.invalid,
                       .name = iface->text(QAccessible::Name),
                       .selected = bool(state.selected),
                       .rect = iface->rect(),
                       .children = iface->childCount()};
    }

    // Whether `reading` is that of an interface that reads nothing.
    static ::testing::AssertionResult readsNothing(const std::optional<Reading>& reading)
    {
        if (!reading || (!reading->valid && reading->name.isEmpty() && reading->rect.isNull() && !reading->children))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "read \"" << reading->name.toStdString() << "\" at "
                                             << reading->rect.width() << "x" << reading->rect.height() << ", "
                                             << reading->children << " children, valid " << reading->valid;
    }

    void clear() { m_deletions.clear(); }
    qint64 events() const { return m_events; }

private:
    static void setActive(bool active)
    {
        if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(active);
    }

    static void onEvent(QAccessibleEvent* event)
    {
        ++s_probe->m_events;
        QAccessibleInterface* iface = event->accessibleInterface();
        if (!iface || !iface->isValid())
            return;
        s_probe->m_read += iface->text(QAccessible::Name).size() + int(iface->role()) + iface->childCount();
        s_probe->m_read += iface->state().selected + iface->rect().width();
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
    bool m_logs;
    QStringList m_deletions;
    qint64 m_events = 0;
    qint64 m_read = 0; // what the tool read, so that reading is not left out
};

} // namespace quillane::test
