/*
 * Exposes the painted DiffListing to assistive tools as a list whose items are change indices.
 * ListInterface counts and hit-tests through the listing, and builds a ChangeInterface for an
 * index only when a tool asks for it. A ChangeInterface's name is the listing's readText for that
 * index. Both interfaces hold a watch on the listing's accessible life, so they stop reading it
 * once it has gone. changesReplaced sends a reorder event so that tools drop the items of the old
 * diff.
 */
#include "console/ui/publish/DiffListingAccessible.h"

#include "console/ui/publish/DiffListing.h"
#include "kit/PaintedAccessible.h"

namespace quillane::DiffListingAccessible {

namespace {

// One change, by its index.
class ChangeInterface : public PaintedItemAccessible {
public:
    ChangeInterface(DiffListing* listing, int index)
        : PaintedItemAccessible(listing, listing->accessibleLife().watch()), m_listing(listing), m_index(index)
    {
    }

protected:
    // An item made while a longer diff was shown turns invalid once the listing holds fewer
    // changes, so it never reads past the end.
    bool itemValid() const override { return m_index < m_listing->count(); }

    QString itemText(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? m_listing->readText(m_index) : QString();
    }

    QRect itemRect() const override { return onScreen(m_listing->changeRect(m_index)); }

    QAccessible::State itemState() const override
    {
        QAccessible::State s;
        s.invisible = !m_listing->isVisible();
        return s;
    }

private:
    // Read only while the listing lives (see PaintedItemAccessible).
    DiffListing* m_listing;
    int m_index;
};

class ListInterface : public PaintedListAccessible<int> {
public:
    explicit ListInterface(DiffListing* listing) : PaintedListAccessible(listing, listing->accessibleLife().watch()) {}

protected:
    int itemCount() const override { return listing()->count(); }
    int keyAt(int index) const override { return index; }
    // Keys are the indices themselves, so a key is found only while it is below the current count;
    // past that, the item is reported gone with -1.
    int indexOfKey(const int& index) const override { return index < listing()->count() ? index : -1; }
    QAccessibleInterface* makeItem(const int& index) const override { return new ChangeInterface(listing(), index); }
    int itemAt(QPoint pos) const override { return listing()->changeAt(pos); }
    // The listing takes no focus.
    int focusedIndex() const override { return -1; }

private:
    DiffListing* listing() const { return static_cast<DiffListing*>(widget()); }
};

} // namespace

void install()
{
    installPaintedAccessible<DiffListing, ListInterface>();
}

void changesReplaced(DiffListing* listing)
{
    // Skipped when no tool is listening, so replacing a diff then costs nothing here.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(listing, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

} // namespace quillane::DiffListingAccessible
