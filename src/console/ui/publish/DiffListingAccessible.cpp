#include "console/ui/publish/DiffListingAccessible.h"

#include "console/ui/publish/DiffListing.h"
#include "console/ui/widgets/PaintedListAccessible.h"

namespace quillane::DiffListingAccessible {

namespace {

// One change, by its index.
class ChangeInterface : public PaintedItemAccessible {
public:
    ChangeInterface(DiffListing* listing, int index)
        : PaintedItemAccessible(listing), m_listing(listing), m_index(index)
    {
    }

    bool isValid() const override { return m_listing && m_index < m_listing->count(); }

    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? m_listing->readText(m_index) : QString();
    }

    QRect rect() const override { return isValid() ? onScreen(m_listing->changeRect(m_index)) : QRect(); }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invalid = !isValid();
        s.invisible = !s.invalid && !m_listing->isVisible();
        return s;
    }

private:
    QPointer<DiffListing> m_listing;
    int m_index;
};

class ListInterface : public PaintedListAccessible<int> {
public:
    explicit ListInterface(DiffListing* listing) : PaintedListAccessible(listing) {}

    int childCount() const override { return listing()->count(); }

protected:
    int keyAt(int index) const override { return index; }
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
    installPaintedListAccessible<DiffListing, ListInterface>();
}

void changesReplaced(DiffListing* listing)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(listing, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

} // namespace quillane::DiffListingAccessible
