#include "console/ui/publish/FindingListingAccessible.h"

#include "console/ui/publish/FindingListing.h"
#include "console/ui/widgets/PaintedListAccessible.h"

namespace quillane::FindingListingAccessible {

namespace {

const QString press = QAccessibleActionInterface::pressAction();

// One row, by its index.
class RowInterface : public PaintedItemAccessible, public QAccessibleActionInterface {
public:
    RowInterface(FindingListing* listing, int index) : PaintedItemAccessible(listing), m_listing(listing), m_index(index)
    {
    }

    bool isValid() const override { return m_listing && m_index < m_listing->count(); }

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

    QRect rect() const override { return isValid() ? onScreen(m_listing->rowRect(m_index)) : QRect(); }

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

class ListInterface : public PaintedListAccessible<int> {
public:
    explicit ListInterface(FindingListing* listing) : PaintedListAccessible(listing) {}

    int childCount() const override { return listing()->count(); }

protected:
    int keyAt(int index) const override { return index; }
    int indexOfKey(const int& index) const override { return index < listing()->count() ? index : -1; }
    QAccessibleInterface* makeItem(const int& index) const override { return new RowInterface(listing(), index); }
    int itemAt(QPoint pos) const override { return listing()->rowAt(pos); }
    int focusedIndex() const override { return listing()->hasFocus() ? listing()->current() : -1; }

private:
    FindingListing* listing() const { return static_cast<FindingListing*>(widget()); }
};

} // namespace

void install()
{
    installPaintedListAccessible<FindingListing, ListInterface>();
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
