// The painted findings and diff changes go with a tool attached that has
// walked every row: the listing alone or the whole window. Qt's cache
// deletes each interface as its widget goes and, with its logging on,
// reads its name and state first, when the listing's rows are already
// gone: every list and row must answer as invalid, reading nothing (the
// sanitizers see any read).

#include "console/state/PublishStore.h"
#include "console/ui/publish/DiffListing.h"
#include "console/ui/publish/FindingListing.h"
#include "kit/KitTestSupport.h"
#include "support/AccessibilityProbe.h"
#include "support/FakeConsoleApi.h"

#include <QVBoxLayout>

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
        auto loading = store.loadDiff();
        api.next("diff").reply(twoChanges());
        pumpEvents();
        box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->addWidget(new FindingListing({{.identifier = "finding-x-c1", .title = "One", .subtitle = "channel c1",
                                               .objectType = "channel", .objectId = "c1"},
                                              {.identifier = "finding-x-c2", .title = "Two", .subtitle = {}, .objectType = {},
                                               .objectId = {}}},
                                             [](const QString&, const QString&) {}));
        column->addWidget(new DiffListing(&store));
        auto* home = new QVBoxLayout(window.home());
        home->addWidget(box);
        pumpEvents();
    }

    // Both listings and every row of each, walked as a tool walks them.
    QList<const QAccessibleInterface*> walk() const
    {
        QList<const QAccessibleInterface*> held;
        const QList<QWidget*> listings{box->findChild<FindingListing*>(), box->findChild<DiffListing*>()};
        for (QWidget* listing : listings) {
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(listing);
            held << list;
            for (int i = 0; list && i < list->childCount(); ++i) {
                EXPECT_FALSE(list->child(i)->text(QAccessible::Name).isEmpty());
                held << list->child(i);
            }
        }
        EXPECT_EQ(held.size(), 6);
        return held;
    }

    FakeConsoleApi api;
    PublishStore store{api};
    QWidget* box = nullptr;
    AccessibilityProbe probe;
};

TEST_F(ListingTeardownTest, theListingsGo)
{
    const QList<const QAccessibleInterface*> held = walk();
    delete box;
    EXPECT_EQ(probe.readWhileDeleted(held), QStringList());
}

TEST_F(ListingTeardownTest, theWholeWindowGoes)
{
    const QList<const QAccessibleInterface*> held = walk();
    window.window.reset();
    EXPECT_EQ(probe.readWhileDeleted(held), QStringList());
}

} // namespace
} // namespace quillane::test
