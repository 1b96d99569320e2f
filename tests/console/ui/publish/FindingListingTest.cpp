/*
 * Checks how a group of server findings becomes listing rows, and how a painted FindingListing
 * shows and voices those rows. The first test builds rows with findingRows and compares each
 * field. The fixture adds each listing to a column in the kit window's home, at a fixed width, so
 * that sizes and pixels can be compared. The later tests read rows back through row(0) and through
 * the accessibility interface of the listing's first child.
 */
#include "console/ui/publish/FindingListing.h"

#include "HostileNames.h"

#include "console/ui/widgets/ServerText.h"
#include "kit/KitTestSupport.h"
#include "wire/Text.h"

#include <QAccessible>
#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

TEST(FindingRowsTest, SubtitleAndOpeningFollowWhatTheFindingNames)
{
    // Each case sets one finding's object type, id and catalogue source, then gives the expected
    // identifier, subtitle and whether the row opens. The subtitle takes the type and id when a
    // type is set, otherwise the source alone. A row opens only when both type and id are set.
    struct Case {
        const char* name;
        const char* type;
        const char* id;
        const char* source;
        const char* identifier;
        QString subtitle;
        bool opens;
    };
    // The message, the type, the id and the source are each an isolated run.
    const Case cases[] = {
        {"type and id", "channel", "c1", "feed.csv", "finding-code-c1", isolate("channel") + " " + isolate("c1"), true},
        {"a type without id", "channel", "", "feed.csv", "finding-code-", isolate("channel") + " ", false},
        {"an id without type", "", "c1", "feed.csv", "finding-code-c1", isolate("feed.csv"), false},
        {"the catalogue source alone", "", "", "feed.csv", "finding-code-", isolate("feed.csv"), false},
        {"nothing named", "", "", "", "finding-code-", "", false},
        {"an export opens, though nothing is shown for it", "export", "e1", "", "finding-code-e1",
         isolate("export") + " " + isolate("e1"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The group code "code" becomes the middle of every identifier, so "c1" gives
        // "finding-code-c1", and an empty id leaves the trailing dash.
        FindingGroup group{.code = "code", .severity = cv1::SEVERITY_WARNING, .findings = {}};
        cv1::Finding finding;
        finding.set_code("code");
        finding.set_object_type(c.type);
        finding.set_object_id(c.id);
        finding.set_catalog_source(c.source);
        finding.set_message("the message");
        group.findings.push_back(finding);
        const std::vector<FindingRow> rows = findingRows(group);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].identifier, c.identifier);
        EXPECT_EQ(rows[0].title, serverSentence(QStringLiteral("the message")));
        EXPECT_EQ(rows[0].subtitle, c.subtitle);
        EXPECT_EQ(rows[0].opens(), c.opens);
    }
}

class FindingListingTest : public KitWindowTest {
protected:
    FindingListing* add(std::vector<FindingRow> rows)
    {
        // The open callback ignores its arguments, because these tests never open a row.
        auto* listing = new FindingListing(std::move(rows), [](const QString&, const QString&) {});
        listing->setFixedWidth(400);
        column->addWidget(listing);
        return listing;
    }

    static QImage image(FindingListing* listing)
    {
        // The listing is painted over white into a fixed format, so two listings that draw alike
        // give equal images pixel for pixel.
        QImage out(listing->size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::white);
        listing->render(&out);
        return out;
    }

    QVBoxLayout* column = new QVBoxLayout(window.home());
};

TEST_F(FindingListingTest, AMessageOverSeveralLinesStaysOnItsOwnLine)
{
    const FindingRow below{.identifier = "finding-x-c2", .title = "below", .subtitle = "channel c2",
                           .objectType = "channel", .objectId = "c2"};
    // The same five words, split by newlines in this row and by spaces in the next listing, with
    // an identical second row below each.
    FindingListing* broken = add({{.identifier = "finding-x-c1", .title = "one\ntwo\nthree\nfour\nfive",
                                   .subtitle = {}, .objectType = {}, .objectId = {}},
                                  below});
    FindingListing* joined = add({{.identifier = "finding-x-c1", .title = "one two three four five",
                                   .subtitle = {}, .objectType = {}, .objectId = {}},
                                  below});
    pumpEvents();
    // Equal sizes come first, because images of different sizes can never compare equal.
    ASSERT_EQ(broken->size(), joined->size());
    EXPECT_EQ(image(broken), image(joined)) << "the line breaks are shown as blanks, nothing spills over";
}

// A message and an object id with direction overrides or in a
// right-to-left script: the message drawn and read as a left-to-right
// sentence, the id as an isolated run, each with its direction controls
// shown as marks, so that nothing turns or flips the row.
TEST_F(FindingListingTest, ServerTextShowsMarkedAndTheMessageLeftToRight)
{
    for (const HostileName& h : hostileNames) {
        SCOPED_TRACE(h.what);
        cv1::Finding finding;
        finding.set_code("dup");
        finding.set_object_type("channel");
        finding.set_object_id(utf8(h.name));
        finding.set_message(utf8(h.name + " has no number"));
        FindingListing* listing =
            add(findingRows({.code = "dup", .severity = cv1::SEVERITY_WARNING, .findings = {finding}}));
        // The row as it is drawn, and as assistive tools read it.
        const FindingRow& row = listing->row(0);
        EXPECT_EQ(row.title, serverSentence(h.name + " has no number"));
        EXPECT_TRUE(readsLeftToRight(row.title));
        EXPECT_TRUE(actsOnNothing(row.title));
        // The tail is where the listing's own words begin. The assertion requires it to sit after
        // the start, since the name comes first.
        const qsizetype tail = row.title.indexOf(QStringLiteral(" has no number"));
        ASSERT_GT(tail, 0);
        const QList<qreal> xs = drawnAt(row.title);
        // xs[tail + 1] is where the "h" of "has" is drawn. Every name position from 1 up to the
        // tail must lie to its left, and position 0 is not checked.
        for (qsizetype i = 1; i < tail; ++i)
            EXPECT_LT(xs[i], xs[tail + 1]) << "the name stays before the words after it, at " << i;
        EXPECT_TRUE(drawnInOrder(row.title, tail));
        EXPECT_TRUE(isolatedIn(row.subtitle, shownName(h.name)));
        EXPECT_TRUE(actsOnNothing(row.subtitle));
        EXPECT_TRUE(row.subtitle.startsWith(isolate("channel") + " ")) << "the type stays before the id";

        // Child 0 of the listing's interface is the single row built from this finding.
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(listing)->child(0);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(QAccessible::Name), row.title);
        EXPECT_EQ(item->text(QAccessible::Description), row.subtitle);
        EXPECT_TRUE(readsLeftToRight(item->text(QAccessible::Description)));
        // Deleting the listing removes it from the column, so the next hostile name is tested in a
        // fresh listing.
        delete listing;
    }
}

} // namespace
} // namespace quillane::test
