/*
 * Tests DiffListing, which shows a PublishStore's diff as one block per object change, with a line
 * per field. The fixture feeds diff replies through a fake API into the store. show builds a
 * listing at a fixed width over it, and a later load swaps the diff under the same listing. image
 * renders the listing and crops one change. Comparing two crops pixel for pixel shows that two
 * different inputs are drawn the same way. toolTipAt and the accessibility queries check what is
 * shown on hover and what assistive tools read.
 */
#include "console/ui/publish/DiffListing.h"

#include "HostileNames.h"

#include "console/state/PublishStore.h"
#include "console/ui/widgets/ServerText.h"
#include "kit/KitTestSupport.h"
#include "support/FakeConsoleApi.h"
#include "wire/Text.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QImage>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>

namespace quillane::test {
namespace {

struct Field {
    std::string name, before, after;
};

// Builds one object change, with a before and after value for each field.
cv1::ObjectChange change(const std::string& type, const std::string& id, cv1::ChangeKind kind,
                         const std::vector<Field>& fields)
{
    cv1::ObjectChange c;
    c.set_object_type(type);
    c.set_object_id(id);
    c.set_kind(kind);
    for (const Field& f : fields) {
        auto* field = c.add_fields();
        field->set_field(f.name);
        field->set_before(f.before);
        field->set_after(f.after);
    }
    return c;
}

cv1::DiffResponse diffOf(const std::vector<cv1::ObjectChange>& changes)
{
    cv1::DiffResponse diff;
    for (const auto& c : changes)
        *diff.add_changes() = c;
    return diff;
}

class DiffListingTest : public KitWindowTest {
protected:
    // The diff is loaded before the listing is made, so the first paint already has it. The fixed
    // width of 700 keeps elision widths the same from run to run.
    DiffListing* show(const cv1::DiffResponse& diff)
    {
        load(diff);
        listing = new DiffListing(&store);
        listing->setFixedWidth(700);
        column->addWidget(listing);
        column->addStretch();
        pumpEvents();
        return listing;
    }

    void load(const cv1::DiffResponse& diff)
    {
        // Starts the load, then answers the "diff" request the fake API received.
        auto loading = store.loadDiff();
        api.next("diff").reply(diff);
        pumpEvents();
    }

    // What change `index` shows.
    QImage image(int index) const
    {
        // Renders on white, so crops from two renders compare equal only when the drawn content is
        // equal.
        QImage out(listing->size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::white);
        listing->render(&out);
        return out.copy(listing->changeRect(index));
    }

    // The tool tip over `pos` of the listing, as shown.
    QString toolTipAt(QPoint pos) const
    {
        // Sends the same tool tip help event a hover would, then reads the tip only if one is
        // visible.
        QHelpEvent help(QEvent::ToolTip, pos, listing->mapToGlobal(pos));
        QCoreApplication::sendEvent(listing, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    FakeConsoleApi api;
    PublishStore store{api};
    QVBoxLayout* column = new QVBoxLayout(window.home());
    QPointer<DiffListing> listing;
};

// At least 200000 bytes, with a character outside the basic plane in each item, far wider than any
// cell.
std::string longValue()
{
    std::string out;
    for (int i = 0; out.size() < 200000; ++i)
        out += "Channel " + std::to_string(i) + " \U0001F4FA, ";
    return out;
}

TEST_F(DiffListingTest, AVeryLongValueIsDrawnElidedAndShownWholeInItsToolTip)
{
    const std::string value = longValue();
    show(diffOf({change("channel", "c1", cv1::CHANGE_KIND_CHANGED, {{"name", value, "Sports"}})}));
    const DiffListing::FieldLine line = listing->fieldLine(0, 0);
    // The before cell must be wide enough for eliding to leave text.
    ASSERT_GT(line.before.width(), 100);
    const QImage drawn = image(0);

    // What eliding the whole value to its half shows, drawn as it is.
    const QString shown = QFontMetrics(VelmoraText::body(listing).font)
                              .elidedText(qs(value), Qt::ElideRight, line.before.width());
    ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
    load(diffOf({change("channel", "c1", cv1::CHANGE_KIND_CHANGED, {{"name", utf8(shown), "Sports"}})}));
    // Drawing the pre-elided text gives the same pixels, so the listing draws exactly this elided
    // form.
    EXPECT_EQ(drawn, image(0));

    load(diffOf({change("channel", "c1", cv1::CHANGE_KIND_CHANGED, {{"name", value, "Sports"}})}));
    // Compared, not printed: a failure would print 200,000 characters.
    const QString whole = isolate("name") + QStringLiteral(": ") + isolate(qs(value)) + QStringLiteral(" → ")
                          + isolate("Sports");
    // The expected tip is the plain line converted to rich text with no wrapping.
    const QString tip = Qt::convertFromPlainText(whole, Qt::WhiteSpaceNoWrap);
    EXPECT_TRUE(toolTipAt(line.before.center()) == tip);
    // Both cells of the line show the same whole-line tip.
    EXPECT_TRUE(toolTipAt(line.after.center()) == tip);
}

TEST_F(DiffListingTest, LineBreaksShowAsBlanks)
{
    // Each line break character becomes one space. For example, "\r\n" becomes two spaces,
    // matching "three  four".
    show(diffOf({change("channel", "c\n1", cv1::CHANGE_KIND_CHANGED, {{"name", "one\ntwo", "three\r\nfour"}})}));
    const QImage broken = image(0);
    load(diffOf({change("channel", "c 1", cv1::CHANGE_KIND_CHANGED, {{"name", "one two", "three  four"}})}));
    EXPECT_EQ(broken, image(0)) << "nothing spills out of its line";
}

TEST_F(DiffListingTest, AssistiveToolsSeeOneItemPerChange)
{
    // An unspecified kind is shown as "changed", an empty value as "(empty)", and markup as
    // literal text. A change with no fields reads "No field changes.".
    show(diffOf({change("channel", "c1", cv1::CHANGE_KIND_UNSPECIFIED,
                        {{"name", "", "<b>News</b>"}, {"lcn", "1", "2"}}),
                 change("bundle", "b1", cv1::CHANGE_KIND_ADDED, {}),
                 change("package", "p1", cv1::CHANGE_KIND_REMOVED, {{"label", "Gold", ""}})}));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(listing);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 3);
    // Each server text an isolated run; "(empty)" stands in a value's place.
    const auto heading = [](const char* type, const char* id, const char* kind) {
        return isolate(type) + " " + isolate(id) + "  (" + kind + ")";
    };
    const auto line = [](const char* name, const char* before, const char* after) {
        return isolate(name) + ": " + isolate(before) + " → " + isolate(after);
    };
    const QString names[] = {
        heading("channel", "c1", "changed") + "\n" + line("name", "(empty)", "<b>News</b>") + "\n"
            + line("lcn", "1", "2"),
        heading("bundle", "b1", "added") + "\nNo field changes.",
        heading("package", "p1", "removed") + "\n" + line("label", "Gold", "(empty)"),
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* item = list->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), names[i]);
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), i);
        const QRect r = listing->changeRect(i);
        // The item's rectangle is the change's rectangle mapped to global coordinates, and hit
        // testing at its center finds the item.
        EXPECT_EQ(item->rect(), QRect(listing->mapToGlobal(r.topLeft()), r.size()));
        EXPECT_EQ(list->childAt(item->rect().center().x(), item->rect().center().y()), item);
        EXPECT_FALSE(item->state().focusable);
        // Items can't take focus and offer no actions.
        EXPECT_EQ(item->actionInterface(), nullptr);
    }
    // A point left of the listing hits no item.
    const QPoint outside = listing->mapToGlobal(QPoint(-5, 5));
    EXPECT_EQ(list->childAt(outside.x(), outside.y()), nullptr);

    // Another diff: the items tell of it.
    QAccessibleInterface* third = list->child(2);
    load(diffOf({change("channel", "c9", cv1::CHANGE_KIND_ADDED, {{"name", "", "Kids"}})}));
    // Renders the listing once before the items are read again.
    listing->grab();
    ASSERT_EQ(list->childCount(), 1);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name),
              heading("channel", "c9", "added") + "\n" + line("name", "(empty)", "Kids"));
    // An item kept from before the new diff is reported invalid and has an empty name.
    EXPECT_TRUE(third->state().invalid);
    EXPECT_EQ(third->text(QAccessible::Name), QString());
}

// A name with direction overrides or in a right-to-left script, as the
// object's id and a value: drawn, shown in the tool tip and read by
// assistive tools as an isolated run whose direction controls show as
// marks, the listing's own words in place.
TEST_F(DiffListingTest, ServerNamesShowAsIsolatedRunsWithTheirControlsMarked)
{
    for (const HostileName& h : hostileNames) {
        SCOPED_TRACE(h.what);
        // Deletes the listing from the previous round, so show adds a fresh one.
        delete listing.data();
        show(diffOf({change("channel", utf8(h.name), cv1::CHANGE_KIND_CHANGED, {{"name", utf8(h.name), "Plain"}})}));
        const QString shown = shownName(h.name);
        const QStringList texts = listing->texts(0);
        // texts(0) gives five parts for a one-field change. Index 0 is the heading, and index 2 is
        // the before value.
        ASSERT_EQ(texts.size(), 5);
        const QString heading = texts[0];
        EXPECT_TRUE(isolatedIn(heading, shown));
        EXPECT_TRUE(readsLeftToRight(heading));
        EXPECT_TRUE(actsOnNothing(heading));
        EXPECT_TRUE(heading.endsWith("  (changed)")) << "the listing's own words stay in place";
        EXPECT_EQ(texts[2], isolate(shown)) << "a value is drawn as one run";
        EXPECT_TRUE(actsOnNothing(texts[2]));

        const QString line = isolate("name") + ": " + isolate(shown) + " → " + isolate("Plain");
        EXPECT_EQ(toolTipAt(listing->fieldLine(0, 0).before.center()),
                  Qt::convertFromPlainText(line, Qt::WhiteSpaceNoWrap));

        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(listing)->child(0);
        ASSERT_NE(item, nullptr);
        const QString spoken = item->text(QAccessible::Name);
        EXPECT_EQ(spoken, heading + "\n" + line);
        EXPECT_TRUE(isolatedIn(spoken, shown));
        EXPECT_TRUE(readsLeftToRight(spoken));
        EXPECT_TRUE(actsOnNothing(spoken));
    }
}

// A value with an override is drawn with its mark, not turned around: it
// takes the room of its marked text, where the turned name would take that
// of the name alone.
TEST_F(DiffListingTest, AnOverrideIsDrawnWithItsMark)
{
    // The x past the last drawn pixel of the value before the change.
    const auto inkEnd = [this] {
        QImage out(listing->size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::white);
        listing->render(&out);
        const QRect cell = listing->fieldLine(0, 0).before;
        const QRgb background = out.pixel(cell.right(), cell.top());
        int end = cell.left();
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                if (out.pixel(x, y) != background)
                    end = x + 1;
        return end - cell.left();
    };
    show(diffOf({change("channel", "c1", cv1::CHANGE_KIND_CHANGED, {{"name", "Invoice\u202Egpj.exe", "Plain"}})}));
    const int hostile = inkEnd();
    // The same name without the override, as the baseline width.
    load(diffOf({change("channel", "c1", cv1::CHANGE_KIND_CHANGED, {{"name", "Invoicegpj.exe", "Plain"}})}));
    const int plain = inkEnd();
    const QFontMetrics body(VelmoraText::body(listing).font);
    // The ink must grow by at least the width of the "<U+202E>" mark, with two pixels of slack.
    EXPECT_GE(hostile - plain, body.horizontalAdvance(QStringLiteral("<U+202E>")) - 2) << "the mark is drawn";
}

} // namespace
} // namespace quillane::test
