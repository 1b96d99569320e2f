// The painted findings and diff changes go with a tool attached that has
// walked every row: the listings alone, the whole window, or the diff's
// store before its listing. The tool asks every list and row it holds
// again as each listing goes, when the listing is half-destroyed, and after
// the store has gone; Qt's cache then deletes each interface as its widget
// goes and, with its logging on, reads its name and state first. Every list
// and row must answer as invalid then, reading nothing (the sanitizers see
// any read of what is gone).

#include "console/state/PublishStore.h"
#include "console/ui/publish/DiffListing.h"
#include "console/ui/publish/FindingListing.h"
#include "kit/KitTestSupport.h"
#include "support/AccessibilityProbe.h"
#include "support/FakeConsoleApi.h"

#include <QVBoxLayout>

#include <memory>

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

cv1::DiffResponse twoChanges()
{
    cv1::DiffResponse diff;
    for (const char* id : {"c1", "c2"}) {
        cv1::ObjectChange* change = diff.add_changes();
        change->set_object_type("channel");
        change->set_object_id(id);
        change->set_kind(cv1::CHANGE_KIND_CHANGED);
        cv1::FieldChange* field = change->add_fields();
        field->set_field("name");
        field->set_before("Old");
        field->set_after("New");
    }
    return diff;
}

class ListingTeardownTest : public KitWindowTest {
protected:
    void SetUp() override
    {
        KitWindowTest::SetUp();
        auto loading = store->loadDiff();
        api.next("diff").reply(twoChanges());
        pumpEvents();
        box = new QWidget;
        auto* column = new QVBoxLayout(box);
        listings = {new FindingListing({{.identifier = "finding-x-c1", .title = "One", .subtitle = "channel c1",
                                         .objectType = "channel", .objectId = "c1"},
                                        {.identifier = "finding-x-c2", .title = "Two", .subtitle = {},
                                         .objectType = {}, .objectId = {}}},
                                       [](const QString&, const QString&) {}),
                    new DiffListing(store.get())};
        for (QWidget* listing : listings) {
            // Before Qt's cache hears of the listing: the tool is told first.
            QObject::connect(listing, &QObject::destroyed, [this, listing] { askWhileGoing(listing); });
            column->addWidget(listing);
        }
        auto* home = new QVBoxLayout(window.home());
        home->addWidget(box);
        pumpEvents();
    }

    // Both listings and every row of each, walked as a tool walks them.
    QList<const QAccessibleInterface*> walk()
    {
        QList<const QAccessibleInterface*> held;
        for (QWidget* listing : listings) {
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(listing);
            held << list;
            ids[listing] << QAccessible::uniqueId(list);
            for (int i = 0; list && i < list->childCount(); ++i) {
                EXPECT_FALSE(list->child(i)->text(QAccessible::Name).isEmpty());
                held << list->child(i);
                ids[listing] << QAccessible::uniqueId(list->child(i));
            }
        }
        EXPECT_EQ(held.size(), 6);
        return held;
    }

    // `listing` is being destroyed: its interfaces are still held.
    void askWhileGoing(QWidget* listing)
    {
        for (const QAccessible::Id id : ids.value(listing)) {
            const std::optional<AccessibilityProbe::Reading> reading = AccessibilityProbe::read(id);
            asked += reading.has_value();
            EXPECT_TRUE(AccessibilityProbe::readsNothing(reading));
        }
    }

    FakeConsoleApi api;
    std::unique_ptr<PublishStore> store = std::make_unique<PublishStore>(api);
    QWidget* box = nullptr;
    QList<QWidget*> listings;
    QHash<QWidget*, QList<QAccessible::Id>> ids;
    int asked = 0;
    AccessibilityProbe probe;
};

TEST_F(ListingTeardownTest, theListingsGo)
{
    const QList<const QAccessibleInterface*> held = walk();
    delete box;
    EXPECT_EQ(asked, 6) << "every interface was asked while its listing went";
    EXPECT_EQ(probe.readWhileDeleted(held), QStringList());
}

TEST_F(ListingTeardownTest, theWholeWindowGoes)
{
    const QList<const QAccessibleInterface*> held = walk();
    window.window.reset();
    EXPECT_EQ(asked, 6) << "every interface was asked while its listing went";
    EXPECT_EQ(probe.readWhileDeleted(held), QStringList());
}

TEST_F(ListingTeardownTest, theStoreGoesBeforeItsListing)
{
    walk();
    auto* diff = box->findChild<DiffListing*>();
    const QList<QAccessible::Id> changes = ids.value(diff).mid(1);
    store.reset();
    const std::optional<AccessibilityProbe::Reading> list = AccessibilityProbe::read(ids.value(diff).first());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->valid) << "the listing itself stands";
    EXPECT_EQ(list->children, 0) << "with no changes left to read";
    for (const QAccessible::Id id : changes)
        EXPECT_TRUE(AccessibilityProbe::readsNothing(AccessibilityProbe::read(id)));
    EXPECT_EQ(diff->count(), 0);
    EXPECT_EQ(diff->texts(0), QStringList());
    diff->grab(); // paints nothing that is gone
}

} // namespace
} // namespace quillane::test
