#include "console/ui/publish/FindingListingAccessible.h"

#include "console/ui/publish/FindingListing.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace quillane::FindingListingAccessible {

namespace {

const QString press = QAccessibleActionInterface::pressAction();

// One row: no object of its own, so the list interface makes, keeps and
// drops it.
class RowInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowInterface(FindingListing* listing, int index) : m_listing(listing), m_index(index) {}

    bool isValid() const override { return m_listing && m_index < m_listing->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_listing ? m_listing->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_listing); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const FindingRow& row = m_listing->row(m_index);
        switch (t) {
        case QAccessible::Name:
            return row.title;
        case QAccessible::Description:
            return row.subtitle;
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_listing->rowRect(m_index);
        return QRect(m_listing->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool opens = m_listing->row(m_index).opens();
        s.focusable = opens;
        s.focused = opens && m_listing->hasFocus() && m_listing->current() == m_index;
        s.invisible = !m_listing->isVisible();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        return isValid() && m_listing->row(m_index).opens() ? QStringList{press} : QStringList{};
    }

    void doAction(const QString& name) override
    {
        if (name == press && isValid())
            m_listing->open(m_index);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<FindingListing> m_listing;
    int m_index;
};

class ListInterface : public QAccessibleWidget {
public:
    explicit ListInterface(FindingListing* listing) : QAccessibleWidget(listing, QAccessible::List) {}

    ~ListInterface() override
    {
        for (QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return listing()->count(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto id = m_rows.constFind(index); id != m_rows.cend())
            return QAccessible::accessibleInterface(*id);
        auto* row = new RowInterface(listing(), index);
        m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        return child(listing()->rowAt(listing()->mapFromGlobal(QPoint(x, y))));
    }

    QAccessibleInterface* focusChild() const override
    {
        return listing()->hasFocus() ? child(listing()->current()) : nullptr;
    }

private:
    FindingListing* listing() const { return static_cast<FindingListing*>(widget()); }

    // The rows asked for so far, by index.
    mutable QHash<int, QAccessible::Id> m_rows;
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String(FindingListing::staticMetaObject.className()) && object->isWidgetType())
        return new ListInterface(static_cast<FindingListing*>(object));
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void focusMoved(FindingListing* listing, int index)
{
    if (index < 0 || !QAccessible::isActive())
        return;
    QAccessibleEvent event(listing, QAccessible::Focus);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

} // namespace quillane::FindingListingAccessible
