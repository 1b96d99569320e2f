/*
 * Exposes a painted FindingListing to Qt accessibility as a list whose items are its rows, each
 * addressed by its plain row index. ListInterface answers list-level queries such as item count,
 * hit testing and the focused row by asking the listing, and makes a RowInterface for an index on
 * demand. Each row reads its name, description, rect and state from the listing at query time.
 * Both interfaces are built from a watch on the listing's accessibleLife. install registers the
 * list interface, and focusMoved reports a row gaining the focus.
 */
#include "console/ui/publish/FindingListingAccessible.h"

#include "console/ui/publish/FindingListing.h"
#include "kit/PaintedAccessible.h"

namespace quillane::FindingListingAccessible {

namespace {

const QString press = QAccessibleActionInterface::pressAction();

// One row, by its index.
class RowInterface : public PaintedItemAccessible, public QAccessibleActionInterface {
public:
    RowInterface(FindingListing* listing, int index)
        : PaintedItemAccessible(listing, listing->accessibleLife().watch()), m_listing(listing), m_index(index)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the action interface is offered here; any other type gets null from this override.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        // A row that does not open offers no action, since open() would do nothing for it; an item
        // that fails isValid offers none either.
        return isValid() && m_listing->row(m_index).opens() ? QStringList{press} : QStringList{};
    }

    void doAction(const QString& name) override
    {
        // Validity is checked again here because the rows may have changed since the names were
        // read.
        if (name == press && isValid())
            m_listing->open(m_index);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    // A row index past the current count makes the item invalid, e.g. index 12 after the listing
    // shrinks to 10 rows.
    bool itemValid() const override { return m_index < m_listing->count(); }

    QString itemText(QAccessible::Text t) const override
    {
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

    // rowRect gives an empty rect for an index out of range; onScreen converts the
    // listing-relative rect for the item.
    QRect itemRect() const override { return onScreen(m_listing->rowRect(m_index)); }

    QAccessible::State itemState() const override
    {
        QAccessible::State s;
        const bool opens = m_listing->row(m_index).opens();
        s.focusable = opens;
        // Since current() is always an opening row or -1, a row that does not open never reads as
        // focused.
        s.focused = opens && m_listing->hasFocus() && m_listing->current() == m_index;
        // Visibility follows the whole listing, not whether this row is scrolled into view.
        s.invisible = !m_listing->isVisible();
        return s;
    }

private:
    // Read only while the listing lives (see PaintedItemAccessible).
    FindingListing* m_listing;
    int m_index;
};

class ListInterface : public PaintedListAccessible<int> {
public:
    explicit ListInterface(FindingListing* listing)
        : PaintedListAccessible(listing, listing->accessibleLife().watch())
    {
    }

protected:
    int itemCount() const override { return listing()->count(); }
    int keyAt(int index) const override { return index; }
    // A key past the current count maps to -1, meaning no item.
    int indexOfKey(const int& index) const override { return index < listing()->count() ? index : -1; }
    QAccessibleInterface* makeItem(const int& index) const override { return new RowInterface(listing(), index); }
    int itemAt(QPoint pos) const override { return listing()->rowAt(pos); }
    // Reports -1 while the listing lacks focus, even though it still keeps a current row.
    int focusedIndex() const override { return listing()->hasFocus() ? listing()->current() : -1; }

private:
    FindingListing* listing() const { return static_cast<FindingListing*>(widget()); }
};

} // namespace

void install()
{
    installPaintedAccessible<FindingListing, ListInterface>();
}

void focusMoved(FindingListing* listing, int index)
{
    // Nothing is reported for -1 (no opening row), and no event is built while no assistive tool
    // is active.
    if (index < 0 || !QAccessible::isActive())
        return;
    QAccessibleEvent event(listing, QAccessible::Focus);
    // The child is the row index, the same key the list interface uses.
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

} // namespace quillane::FindingListingAccessible
