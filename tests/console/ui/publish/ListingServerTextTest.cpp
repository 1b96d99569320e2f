// Names and messages from the server in the painted diff changes and
// findings: names that carry direction overrides or start in a
// right-to-left script are drawn, shown in a tool tip and read by assistive
// tools as isolated runs, so that none of them reorders the listing's own
// words or flips a row.

#include "console/state/PublishStore.h"
#include "console/ui/publish/DiffListing.h"
#include "console/ui/publish/FindingListing.h"
#include "console/ui/widgets/ServerText.h"
#include "kit/KitTestSupport.h"
#include "support/FakeConsoleApi.h"
#include "wire/Text.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

struct Hostile {
    const char* what;
    QString name;
};

const Hostile hostileNames[] = {
    {"an override that turns the extension", QStringLiteral("Invoice\u202Egpj.exe")},
    {"an override closed inside the name", QStringLiteral("\u202Eenilnoc\u202C Sports")},
    {"a name that starts in Arabic", QStringLiteral("\u0642\u0646\u0627\u0629 News 24")},
};

// Whether every occurrence of `name` in `text` is a run of its own
// (FIRST STRONG ISOLATE, the name, POP DIRECTIONAL ISOLATE).
::testing::AssertionResult isolatedIn(const QString& text, const QString& name)
{
    const QString run = isolate(name);
    if (text.contains(run) && text.count(name) == text.count(run))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not isolated in: " << text.toStdString();
}

// Whether `text` reads left to right as the console's own text does: its
// first strong character outside an isolated run is not right to left.
::testing::AssertionResult readsLeftToRight(const QString& text)
{
    if (!text.isRightToLeft())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "flips to right to left: " << text.toStdString();
}

class ListingServerTextTest : public KitWindowTest {
protected:
    DiffListing* showDiff(const QString& name)
    {
        cv1::DiffResponse diff;
        cv1::ObjectChange* change = diff.add_changes();
        change->set_object_type("channel");
        change->set_object_id(utf8(name));
        change->set_kind(cv1::CHANGE_KIND_CHANGED);
        cv1::FieldChange* field = change->add_fields();
        field->set_field("name");
        field->set_before(utf8(name));
        field->set_after("Plain");
        auto loading = store.loadDiff();
        api.next("diff").reply(diff);
        pumpEvents();
        auto* listing = new DiffListing(&store);
        listing->setFixedWidth(700);
        column->addWidget(listing);
        pumpEvents();
        return listing;
    }

    FindingListing* showFinding(std::vector<FindingRow> rows)
    {
        auto* listing = new FindingListing(std::move(rows), [](const QString&, const QString&) {});
        listing->setFixedWidth(400);
        column->addWidget(listing);
        pumpEvents();
        return listing;
    }

    static std::vector<FindingRow> findingOn(const QString& name)
    {
        cv1::Finding finding;
        finding.set_code("dup");
        finding.set_object_type("channel");
        finding.set_object_id(utf8(name));
        finding.set_message(utf8(name));
        FindingGroup group{.code = "dup", .severity = cv1::SEVERITY_WARNING, .findings = {finding}};
        return findingRows(group);
    }

    static QString toolTipAt(QWidget* widget, QPoint pos)
    {
        QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
        QCoreApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    FakeConsoleApi api;
    PublishStore store{api};
    QVBoxLayout* column = new QVBoxLayout(window.home());
};

TEST_F(ListingServerTextTest, aDiffShowsTellsAndReadsEveryNameIsolated)
{
    for (const Hostile& h : hostileNames) {
        SCOPED_TRACE(h.what);
        DiffListing* listing = showDiff(h.name);
        const QStringList shown = listing->texts(0);
        ASSERT_EQ(shown.size(), 5);
        const QString heading = shown[0];
        EXPECT_TRUE(isolatedIn(heading, h.name));
        EXPECT_TRUE(readsLeftToRight(heading));
        EXPECT_TRUE(heading.endsWith("  (changed)")) << "the listing's own words stay in place";
        EXPECT_EQ(shown[2], isolate(h.name)) << "a value is drawn as one run";

        const QString tip = toolTipAt(listing, listing->fieldLine(0, 0).before.center());
        const QString line = isolate("name") + ": " + isolate(h.name) + " → " + isolate("Plain");
        EXPECT_EQ(tip, Qt::convertFromPlainText(line, Qt::WhiteSpaceNoWrap));

        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(listing)->child(0);
        ASSERT_NE(item, nullptr);
        const QString spoken = item->text(QAccessible::Name);
        EXPECT_EQ(spoken, heading + "\n" + line);
        EXPECT_TRUE(isolatedIn(spoken, h.name));
        EXPECT_TRUE(readsLeftToRight(spoken));
        delete listing;
    }
}

TEST_F(ListingServerTextTest, aFindingsMessageAndObjectShowAndReadIsolated)
{
    for (const Hostile& h : hostileNames) {
        SCOPED_TRACE(h.what);
        FindingListing* listing = showFinding(findingOn(h.name));
        ASSERT_EQ(listing->count(), 1);
        // The row as it is drawn, and as assistive tools read it.
        const FindingRow& row = listing->row(0);
        EXPECT_EQ(row.title, isolate(h.name)) << "the message is one run";
        EXPECT_TRUE(readsLeftToRight(row.title));
        EXPECT_TRUE(isolatedIn(row.subtitle, h.name));
        EXPECT_TRUE(row.subtitle.startsWith(isolate("channel") + " ")) << "the type stays before the id";

        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(listing)->child(0);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(QAccessible::Name), row.title);
        EXPECT_EQ(item->text(QAccessible::Description), row.subtitle);
        EXPECT_TRUE(readsLeftToRight(item->text(QAccessible::Description)));
        delete listing;
    }
}

} // namespace
} // namespace quillane::test
