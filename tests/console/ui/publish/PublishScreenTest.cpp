/*
 * Tests for the publish screen and its Validate, Diff and Export tabs, run against a fake console
 * API. Each test builds a PublishScreen, or a bare ExportTab, inside the kit test window. It
 * answers the validate, diff, listExports and listExportRequests calls that a refresh makes, pumps
 * the event loop, and then finds widgets by object name to check their text, enabled state, focus
 * and scroll position. The helpers finding and validation build the protobuf replies.
 * FindingGroupTest adds one open group of 5,000 findings, and ExportTabTest hosts an ExportTab by
 * itself. Many tests hold QPointers across store changes to check that the same widgets are
 * reconfigured and not rebuilt.
 */
#include "console/ui/publish/DiffListing.h"
#include "console/ui/publish/DiffTab.h"
#include "console/ui/publish/ExportTab.h"
#include "console/ui/publish/FindingListing.h"
#include "console/ui/publish/ImpactView.h"
#include "console/ui/publish/PublishScreen.h"
#include "console/ui/publish/ValidateTab.h"

#include "console/ui/publish/RequestBuilder.h"

#include "console/state/AppCommands.h"
#include "console/state/Navigation.h"
#include "console/ui/admin/TypeText.h"
#include "console/ui/widgets/MonospaceText.h"
#include "console/ui/widgets/ServerText.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/FocusRing.h"
#include "kit/KitTestSupport.h"
#include "kit/List.h"
#include "kit/Route.h"
#include "kit/ScrollArea.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"
#include "support/FakeConsoleApi.h"
#include "support/Wait.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

// Builds one finding whose message is "<code> on <id>". For example, code "many" and id "c7" give
// "many on c7", which the row checks compare through serverSentence. A non-empty ackId marks the
// finding as one that needs acknowledgement, and its group then shows the "Needs acknowledgement"
// badge.
cv1::Finding finding(cv1::Severity severity, const char* code, const char* type, const char* id,
                     const char* ackId = "")
{
    cv1::Finding f;
    f.set_severity(severity);
    f.set_code(code);
    f.set_object_type(type);
    f.set_object_id(id);
    f.set_message(std::string(code) + " on " + id);
    f.set_ack_id(ackId);
    return f;
}

// ok is true only when errors is 0. The counts are set apart from the findings, so a test can send
// counts that disagree with the list, such as one error with no findings.
cv1::ValidateResponse validation(int errors, int warnings, std::vector<cv1::Finding> findings = {})
{
    cv1::ValidateResponse v;
    v.set_ok(errors == 0);
    v.set_error_count(errors);
    v.set_warning_count(warnings);
    for (auto& f : findings)
        *v.add_findings() = f;
    return v;
}

// Collects the text of each VelmoraLabel under root that would be visible if root were shown.
// isVisibleTo lets this work on widgets that were never shown, such as a bare ImpactView, and it
// skips labels under hidden parents.
QStringList labels(const QWidget* root)
{
    QStringList out;
    for (const VelmoraLabel* label : root->findChildren<VelmoraLabel*>())
        if (label->isVisibleTo(root))
            out.append(label->text());
    return out;
}

// Hosts the screen in the kit test window's home widget. It shares one fake API, one store, one
// command registry and one navigation object among the tests in a case.
class PublishScreenTest : public KitWindowTest {
protected:
    PublishScreen* open()
    {
        // The layout gets zero margins so the screen fills the home widget, and the centring and
        // scrolling checks measure against the full size.
        auto* layout = new QVBoxLayout(window.home());
        layout->setContentsMargins(0, 0, 0, 0);
        // screen is a QPointer, so a test can delete the screen and later see the pointer turn
        // null.
        screen = new PublishScreen(nullptr, &store, &navigation, &commands, window.home());
        layout->addWidget(screen);
        screen->show();
        return screen;
    }

    // Answers the four calls of one refreshAll.
    void answer(const cv1::ValidateResponse& v, const cv1::DiffResponse& d = {},
                const cv1::ListExportsResponse& exports = {}, const cv1::ListExportRequestsResponse& requests = {})
    {
        // Each call's reply is queued by operation name. pumpEvents then delivers them, so the
        // store has the results before the caller looks at widgets.
        api.next("validate").reply(v);
        api.next("diff").reply(d);
        api.next("listExports").reply(exports);
        api.next("listExportRequests").reply(requests);
        pumpEvents();
    }

    void openFirst(const cv1::ValidateResponse& v, const cv1::DiffResponse& d = {})
    {
        open();
        // Validation starts only after the first frame, so the helper waits for the first validate
        // call before answering it. A failed ASSERT here returns from this helper only, not from
        // the test.
        ASSERT_TRUE(waitUntil([&] { return api.count("validate") == 1; }));
        answer(v, d);
    }

    void choose(PublishScreen::Tab tab)
    {
        // Switches tabs through the onChanged callback of the "publish-tabs" segmented control,
        // then pumps events so the switch takes effect before any lookup.
        auto* tabs = screen->findChild<VelmoraSegmented<PublishScreen::Tab>*>("publish-tabs");
        tabs->config().onChanged(tab);
        pumpEvents();
    }

    template <class W = QWidget>
    W* in(const QString& name) const
    {
        // findChild searches all descendants and returns null when no widget has that name. Tests
        // rely on the null to prove that a part is absent.
        return screen->findChild<W*>(name);
    }

    // The nav bar subtitle is the one-line summary of the last validation and the pending
    // requests.
    QString subtitle() const { return screen->navBar()->config().subtitle; }

    FakeConsoleApi api;
    // store is declared after api and takes a reference to it, so the member order must keep api
    // first.
    PublishStore store{api};
    AppCommands commands;
    Navigation navigation;
    QPointer<PublishScreen> screen;
};

TEST_F(PublishScreenTest, ValidatesAfterTheFirstFrameAndShowsTheServersCounts)
{
    open();
    // Right after open no validate call has gone out yet, the subtitle is blank and the empty
    // state shows the waiting text.
    EXPECT_EQ(api.count("validate"), 0);
    EXPECT_TRUE(subtitle().isEmpty());
    EXPECT_TRUE(labels(screen).contains("Validating…"));
    ASSERT_TRUE(waitUntil([&] { return api.count("validate") == 1; }));
    // While validate is outstanding, the Validate button is disabled and shows as busy.
    EXPECT_FALSE(in<VelmoraButton>("publish-validate")->isEnabled());
    EXPECT_TRUE(in<VelmoraButton>("publish-validate")->isBusy());

    cv1::ListExportRequestsResponse requests;
    for (const char* id : {"r1", "r2"}) {
        auto* r = requests.add_requests();
        r->set_id(id);
        r->set_state(cv1::EXPORT_REQUEST_STATE_PENDING);
        r->set_requested_by("bo");
    }
    // The counts come from the server's fields, not from the findings.
    answer(validation(1, 0), {}, {}, requests);
    // Two pending requests add "2 awaiting approval". The singular "error" follows a count of 1,
    // and "0 warnings" stays plural.
    EXPECT_EQ(subtitle(), "1 error, 0 warnings, 2 awaiting approval");
    EXPECT_EQ(in<VelmoraLabel>("validate-counts")->text(), "1 error, 0 warnings");
    EXPECT_TRUE(labels(screen).contains("No findings. The catalogue is clean."));
    EXPECT_TRUE(in<VelmoraButton>("publish-validate")->isEnabled());

    // The screen registers Cmd::refresh, and running it starts a second full refresh, which is
    // answered below.
    ASSERT_TRUE(commands.run(Cmd::refresh));
    answer(validation(0, 3));
    // With no requests in this reply, the subtitle drops the "awaiting approval" part.
    EXPECT_EQ(subtitle(), "0 errors, 3 warnings");
    EXPECT_EQ(api.count("validate"), 2);
    // Deleting the screen must remove the refresh command it registered.
    delete screen;
    EXPECT_FALSE(commands.has(Cmd::refresh));
}

TEST_F(PublishScreenTest, TheWaitingTextAndTheErrorShowWholeInTheMiddleOfTheTab)
{
    open();
    pumpEvents();
    auto* tab = in<QWidget>("validate-tab");
    auto* empty = screen->findChild<VelmoraEmpty*>();
    ASSERT_NE(empty, nullptr);
    // Checks that the empty-state message lies inside the tab and is tall enough for every wrapped
    // line (heightForWidth). It must also be centred, within 2 px across and 40 px down.
    const auto whole = [&](const char* what) {
        SCOPED_TRACE(what);
        pumpEvents();
        auto* message = empty->findChild<VelmoraLabel*>();
        ASSERT_NE(message, nullptr);
        const QRect shown(message->mapTo(tab, QPoint(0, 0)), message->size());
        EXPECT_TRUE(tab->rect().contains(shown));
        EXPECT_GE(message->height(), message->heightForWidth(message->width())) << "every line of the text";
        EXPECT_NEAR(shown.center().x(), tab->width() / 2, 2);
        EXPECT_NEAR(shown.center().y(), tab->height() / 2, 40);
    };
    whole("waiting");
    ASSERT_TRUE(waitUntil([&] { return api.count("validate") == 1; }));
    // Twelve repeats give a message long enough to wrap onto several lines.
    const QString longText = QStringLiteral("The server could not be reached. ").repeated(12);
    for (const char* call : {"validate", "diff", "listExports", "listExportRequests"})
        api.next(call).fail(grpc::StatusCode::UNAVAILABLE, longText);
    whole("a long error");
}

TEST_F(PublishScreenTest, ErrorsShowAsTheEmptyTextOrAsABannerOverTheLastValidation)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return api.count("validate") == 1; }));
    // With no earlier validation to show, a failing refresh puts its error into the empty state
    // and clears the busy flag there.
    api.next("validate").fail(grpc::StatusCode::UNAVAILABLE, "server down");
    api.next("diff").fail(grpc::StatusCode::UNAVAILABLE, "server down");
    api.next("listExports").fail(grpc::StatusCode::UNAVAILABLE, "server down");
    api.next("listExportRequests").fail(grpc::StatusCode::UNAVAILABLE, "server down");
    pumpEvents();
    auto* empty = screen->findChild<VelmoraEmpty*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->config().message.contains("server down"));
    EXPECT_FALSE(empty->config().busy);

    // A successful validation comes first, so the next failure has a last validation to keep.
    in<VelmoraButton>("publish-validate")->click();
    answer(validation(0, 0));
    in<VelmoraButton>("publish-validate")->click();
    // Only validate fails this time. The error shows as the "validate-error" banner, and the
    // counts stay at those of the last good validation.
    api.next("validate").fail(grpc::StatusCode::UNAVAILABLE, "gone again");
    api.next("diff").reply(cv1::DiffResponse());
    api.next("listExports").reply(cv1::ListExportsResponse());
    api.next("listExportRequests").reply(cv1::ListExportRequestsResponse());
    pumpEvents();
    ASSERT_NE(in<VelmoraBanner>("validate-error"), nullptr);
    EXPECT_TRUE(in<VelmoraBanner>("validate-error")->config().text.contains("gone again"));
    EXPECT_EQ(in<VelmoraLabel>("validate-counts")->text(), "0 errors, 0 warnings");
}

TEST_F(PublishScreenTest, GroupsOpenOnAClickListAtMost300RowsAndCloseWhenTheTabIsLeft)
{
    std::vector<cv1::Finding> findings;
    // 301 warnings under one code exceed the 300-row cap. The error "zeta" and the unspecified
    // "odd", which has no type or id but has an ack id, make two more groups.
    for (int i = 0; i < 301; ++i)
        findings.push_back(finding(cv1::SEVERITY_WARNING, "many", "channel", ("c" + std::to_string(i)).c_str()));
    findings.push_back(finding(cv1::SEVERITY_ERROR, "zeta", "export", "e1"));
    findings.push_back(finding(cv1::SEVERITY_UNSPECIFIED, "odd", "", "", "ack-1"));
    openFirst(validation(1, 302, findings));

    QStringList order;
    for (QWidget* w : screen->findChildren<QWidget*>())
        if (w->objectName().startsWith("group-"))
            order.append(w->objectName());
    // The groups are compared in the order findChildren returns them: the error group before the
    // warning groups.
    EXPECT_EQ(order, QStringList({"group-zeta", "group-many", "group-odd"}));
    auto badges = [&](const char* group) {
        QStringList out;
        for (auto* b : in<QWidget>(group)->findChildren<VelmoraBadge*>())
            out.append(b->config().text);
        return out;
    };
    EXPECT_EQ(badges("group-zeta"), QStringList({"Error", "1"}));
    EXPECT_EQ(badges("group-many"), QStringList({"Warning", "301"}));
    // A finding with unspecified severity is shown with the Warning badge, and its ack id adds
    // "Needs acknowledgement".
    EXPECT_EQ(badges("group-odd"), QStringList({"Warning", "Needs acknowledgement", "1"}));

    auto* tab = in<ValidateTab>("validate-tab");
    // A group's listing exists only while the group is open, so it is null before the first click.
    EXPECT_EQ(tab->listing("many"), nullptr);
    QTest::mouseClick(in<QWidget>("group-many"), Qt::LeftButton);
    pumpEvents();
    FindingListing* many = tab->listing("many");
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->objectName(), "findings-many");
    // The badge counts 301, but the listing holds only the first 300 findings, indices 0 to 299.
    EXPECT_EQ(many->count(), 300);
    EXPECT_EQ(many->row(299).identifier, "finding-many-c299");
    // Row identifiers are "finding-<code>-<object id>", and the index follows the order the server
    // sent.
    const int c7 = many->indexOf("finding-many-c7");
    ASSERT_EQ(c7, 7);
    EXPECT_EQ(many->row(c7).title, serverSentence(QStringLiteral("many on c7")));
    EXPECT_EQ(many->row(c7).subtitle, isolate("channel") + " " + isolate("c7"));
    // A click on a row whose object is a channel navigates to the channels section with that
    // channel's id.
    QTest::mouseClick(many, Qt::LeftButton, {}, many->rowRect(c7).center());
    EXPECT_EQ(navigation.section(), Section::channels);
    EXPECT_EQ(navigation.channelId(), std::optional<QString>("c7"));

    QTest::mouseClick(in<QWidget>("group-zeta"), Qt::LeftButton);
    QTest::mouseClick(in<QWidget>("group-odd"), Qt::LeftButton);
    pumpEvents();
    // Navigation goes back to publish first, so a later click that opens nothing is seen as
    // staying in publish.
    navigation.go(Section::publish);
    FindingListing* zeta = tab->listing("zeta");
    FindingListing* odd = tab->listing("odd");
    ASSERT_NE(zeta, nullptr);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(tab->listing("many"), many) << "opening another group leaves this one as it is";
    ASSERT_TRUE(zeta->row(0).opens());
    QTest::mouseClick(zeta, Qt::LeftButton, {}, zeta->rowRect(0).center());
    // The zeta row reports opens(), but clicking its "export" object must not leave the publish
    // section.
    EXPECT_EQ(navigation.section(), Section::publish) << "an export is not an object to open";
    // With an empty object id, the identifier ends in the bare dash and the row has no subtitle.
    EXPECT_EQ(odd->row(0).identifier, "finding-odd-");
    EXPECT_FALSE(odd->row(0).opens());
    EXPECT_TRUE(odd->row(0).subtitle.isEmpty());
    EXPECT_EQ(odd->focusPolicy(), Qt::NoFocus) << "nothing in it opens";

    // A second click closes the group; its rows go.
    QPointer<FindingListing> closing = many;
    QTest::mouseClick(in<QWidget>("group-many"), Qt::LeftButton);
    // The closed listing is removed with deleteLater, so deferred deletes are flushed before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closing, nullptr);
    EXPECT_EQ(tab->listing("many"), nullptr);
    EXPECT_NE(tab->listing("zeta"), nullptr);
    QTest::mouseClick(in<QWidget>("group-many"), Qt::LeftButton);
    ASSERT_NE(tab->listing("many"), nullptr);

    // Leaving the Validate tab and coming back closes every group.
    choose(PublishScreen::Tab::diff);
    choose(PublishScreen::Tab::validate);
    // The tab is looked up again so the check does not depend on the earlier pointer.
    tab = in<ValidateTab>("validate-tab");
    for (const char* code : {"many", "zeta", "odd"})
        EXPECT_EQ(tab->listing(code), nullptr) << code << " stays closed after a tab switch";
}

TEST_F(PublishScreenTest, AnOpenGroupIsRebuiltForANewValidationNotForBusyNotifications)
{
    std::vector<cv1::Finding> findings;
    for (int i = 0; i < 301; ++i)
        findings.push_back(finding(cv1::SEVERITY_WARNING, "many", "channel", ("c" + std::to_string(i)).c_str()));
    // The same 301-warning group as before, this time without errors.
    openFirst(validation(0, 301, findings));
    QTest::mouseClick(in<QWidget>("group-many"), Qt::LeftButton);
    pumpEvents();
    auto* tab = in<ValidateTab>("validate-tab");
    QPointer<FindingListing> listing = tab->listing("many");
    ASSERT_NE(listing, nullptr);

    // Starting a validation only makes the store busy. The open listing must stay the same object
    // while the request runs.
    in<VelmoraButton>("publish-validate")->click();
    pumpEvents();
    ASSERT_GT(store.busy(), 0);
    EXPECT_EQ(tab->listing("many"), listing.data());

    // Removing c7 lets the test tell the new listing from the old one: index 7 now holds c8.
    findings.erase(findings.begin() + 7);
    answer(validation(0, 300, findings));
    // The old listing is deleted later, so deferred deletes are flushed before the QPointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(listing, nullptr) << "the new validation is shown";
    ASSERT_NE(tab->listing("many"), nullptr) << "the group stays open";
    EXPECT_EQ(tab->listing("many")->indexOf("finding-many-c7"), -1);
    EXPECT_EQ(tab->listing("many")->row(7).identifier, "finding-many-c8");
}

TEST_F(PublishScreenTest, TabFromOneOpenGroupToTheNextShowsTheRowItLandsOn)
{
    std::vector<cv1::Finding> findings;
    for (const char* id : {"a1", "a2"})
        findings.push_back(finding(cv1::SEVERITY_ERROR, "alpha", "channel", id));
    for (int i = 0; i < 300; ++i)
        findings.push_back(finding(cv1::SEVERITY_WARNING, "many", "channel", ("c" + std::to_string(i)).c_str()));
    // Two error rows under "alpha" and 300 warnings under "many". Alpha's group is listed above
    // many's.
    openFirst(validation(2, 300, findings));
    // Opened bottom first: Tab still follows the order on screen.
    QTest::mouseClick(in<QWidget>("group-many"), Qt::LeftButton);
    QTest::mouseClick(in<QWidget>("group-alpha"), Qt::LeftButton);
    pumpEvents();
    auto* tab = in<ValidateTab>("validate-tab");
    FindingListing* alpha = tab->listing("alpha");
    FindingListing* many = tab->listing("many");
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(many, nullptr);
    auto* area = tab->findChild<VelmoraScrollArea*>();
    // Many is made much taller than the view, so "row 0 is in view" is a real check and not true
    // by chance.
    ASSERT_GT(many->height(), 2 * area->viewport()->height());

    // Entering alpha by Backtab puts it on its last row. One Tab then leaves alpha for the "many"
    // header, and the next Tab lands in many's listing.
    alpha->setFocus(Qt::BacktabFocusReason);
    QTest::keyClick(alpha, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // past the header of "many"
    ASSERT_TRUE(many->hasFocus());
    // Entering a listing by Tab starts at its first row, and that row must be scrolled into view.
    EXPECT_EQ(many->current(), 0);
    const QRect row(many->mapTo(area->viewport(), many->rowRect(0).topLeft()), many->rowRect(0).size());
    EXPECT_TRUE(area->viewport()->rect().contains(row)) << "the first row is in view, not the middle of the group";
}

TEST_F(PublishScreenTest, KeysOpenAGroupAndTabGoesThroughHeadersAndRowsInTheOrderShown)
{
    std::vector<cv1::Finding> findings;
    for (const char* id : {"a1", "a2"})
        findings.push_back(finding(cv1::SEVERITY_ERROR, "alpha", "channel", id));
    findings.push_back(finding(cv1::SEVERITY_WARNING, "many", "channel", "c0"));
    findings.push_back(finding(cv1::SEVERITY_WARNING, "odd", "", ""));
    openFirst(validation(2, 2, findings));
    auto* tab = in<ValidateTab>("validate-tab");
    // Where the focus is: a header's name, or a listing's name and row.
    auto focus = [&]() -> QString {
        QWidget* w = QApplication::focusWidget();
        if (auto* listing = qobject_cast<FindingListing*>(w))
            return listing->objectName() + "/" + QString::number(listing->current());
        return w ? w->objectName() : QString();
    };

    // Opened from the bottom up, by keys.
    in<QWidget>("group-odd")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    in<QWidget>("group-many")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    in<QWidget>("group-alpha")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    pumpEvents();
    for (const char* code : {"alpha", "many", "odd"})
        EXPECT_NE(tab->listing(code), nullptr) << code;

    // From the alpha header, five Tabs walk alpha's two rows, the many header and its one row, and
    // then the odd header.
    QStringList stops{focus()};
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops.append(focus());
    }
    // The rows of "odd" open nothing and are no stop.
    EXPECT_EQ(stops, QStringList({"group-alpha", "findings-alpha/0", "findings-alpha/1", "group-many",
                                  "findings-many/0", "group-odd"}));
    // Two Backtabs from group-odd go back through many's row to its header, where Space closes the
    // group.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), "group-many");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(tab->listing("many"), nullptr) << "closed again";
}

// A group of 5,000 findings, open: 300 rows, painted as they come into view.
class FindingGroupTest : public PublishScreenTest {
protected:
    // Runs the base SetUp first, so the window and fixture exist before the screen is opened.
    void SetUp() override
    {
        PublishScreenTest::SetUp();
        std::vector<cv1::Finding> findings;
        for (int i = 0; i < 5000; ++i) {
            findings.push_back(finding(cv1::SEVERITY_WARNING, "many", "channel", ("c" + std::to_string(i)).c_str()));
            // Every tenth names no object: no subtitle, nothing to open.
            if (i % 10 == 9)
                findings.back().clear_object_type();
        }
        // The validation reports 5,000 warnings, and all of them sit in one group, "many".
        openFirst(validation(0, 5000, findings));
        QTest::mouseClick(in<QWidget>("group-many"), Qt::LeftButton);
        pumpEvents();
        tab = in<ValidateTab>("validate-tab");
        // The group is open, but its listing holds only the first 300 findings.
        listing = tab->listing("many");
        ASSERT_NE(listing, nullptr);
        area = tab->findChild<VelmoraScrollArea*>();
    }

    // Scrolls the tab so that `y` of the listing is at the top of the view.
    void scrollTo(int y)
    {
        // Maps listing y into the scroll area's content widget and uses that as the scroll bar
        // value. grab() then forces a paint, so lastPainted reflects the new view.
        area->verticalScrollBar()->setValue(listing->mapTo(area->widget(), QPoint(0, y)).y());
        tab->grab();
    }

    // Where the top of the view lies in the listing.
    int viewTop() const { return listing->mapFrom(area->viewport(), QPoint(0, 0)).y(); }

    ValidateTab* tab = nullptr;
    QPointer<FindingListing> listing;
    VelmoraScrollArea* area = nullptr;
};

TEST_F(FindingGroupTest, TheCountShowsEveryFindingAndTheRowsTheFirst300)
{
    QStringList badges;
    for (auto* b : in<QWidget>("group-many")->findChildren<VelmoraBadge*>())
        badges.append(b->config().text);
    // The count badge uses a thousands separator and counts all 5,000 findings, not the 300 rows.
    EXPECT_EQ(badges, QStringList({"Warning", "5,000"}));
    ASSERT_EQ(listing->count(), 300);
    EXPECT_EQ(listing->row(0).subtitle, isolate("channel") + " " + isolate("c0"));
    // Row 9 (i % 10 == 9) has no object type, so it has no subtitle and does not open.
    EXPECT_TRUE(listing->row(9).subtitle.isEmpty());
    EXPECT_FALSE(listing->row(9).opens());
    // A row without a subtitle is one line lower; the rows tile the listing.
    EXPECT_LT(listing->rowRect(9).height(), listing->rowRect(8).height());
    for (int i = 1; i < listing->count(); ++i)
        ASSERT_EQ(listing->rowRect(i).top(), listing->rowRect(i - 1).bottom() + 2) << "a 1 px separator at " << i;
    // The last row ends on the listing's last pixel, with no trailing space.
    EXPECT_EQ(listing->rowRect(299).bottom(), listing->height() - 1);
    EXPECT_EQ(listing->rowAt(QPoint(20, listing->rowRect(4).bottom() + 1)), -1) << "on the separator";
}

TEST_F(FindingGroupTest, OnlyTheRowsInViewArePaintedAndAClickOpensTheRowUnderIt)
{
    // Each case scrolls one row to the top of the view, then clicks 10 px into the view.
    struct Case {
        const char* name;
        int row;           // scrolled to the top of the view
        const char* opens; // the object a click 10 px into the view opens
    };
    // Row 199 is a tenth row (199 % 10 == 9), so a click there opens nothing. Row 280 is near the
    // end of the 300 rows.
    const Case cases[] = {{"middle", 150, "c150"}, {"a row without subtitle", 199, nullptr}, {"last screen", 280, "c280"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Navigation returns to publish before each case, so a click that opens nothing is seen as
        // staying.
        navigation.go(Section::publish);
        scrollTo(listing->rowRect(c.row).top());
        const int top = viewTop();
        const int bottom = top + area->viewport()->height();
        // lastPainted gives the range of painted rows with an exclusive end, which is why it
        // reaches 300 at the very end.
        const auto [first, last] = listing->lastPainted();
        // From the row at the top of the view to the one at its bottom.
        EXPECT_LE(listing->rowRect(first).top(), top);
        // The first painted row straddles the top of the view: it starts at or above it and ends
        // below it.
        EXPECT_GT(listing->rowRect(first).bottom() + 2, top);
        EXPECT_LT(last - first, 30);
        // When painting stopped before the end, the painted rows must still cover the view's
        // bottom, or the listing's end if that comes first.
        if (last < listing->count()) {
            EXPECT_GE(listing->rowRect(last - 1).bottom() + 2, std::min(bottom, listing->height()));
        }

        // Maps a point 10 px down in the viewport into listing coordinates, so the click hits the
        // row scrolled to the top.
        const QPoint inView = listing->mapFrom(area->viewport(), QPoint(200, 10));
        QTest::mouseClick(listing, Qt::LeftButton, {}, inView);
        if (c.opens) {
            EXPECT_EQ(navigation.section(), Section::channels);
            EXPECT_EQ(navigation.channelId(), std::optional<QString>(c.opens));
        } else {
            EXPECT_EQ(navigation.section(), Section::publish);
        }
    }
    // At the very end the last row is drawn.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    tab->grab();
    EXPECT_EQ(listing->lastPainted().second, 300);
}

TEST_F(FindingGroupTest, PointerAndKeysOpenOnlyRowsThatNameAnObject)
{
    // Hover: the fill and the pointing hand on a row that opens, neither on
    // one that does not.
    const QColor none = probe(listing, QPoint(4, listing->rowRect(9).center().y()));
    for (int row : {8, 9}) {
        const QPoint at = listing->rowRect(row).center();
        // A synthetic move with no buttons sets the hovered row. The cursor and the fill then
        // change only on row 8, which opens.
        QMouseEvent move(QEvent::MouseMove, at, listing->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(listing, &move);
        EXPECT_EQ(listing->hovered(), row);
        const bool opens = row == 8;
        EXPECT_EQ(listing->cursor().shape(), opens ? Qt::PointingHandCursor : Qt::ArrowCursor) << row;
        const QColor fill = probe(listing, QPoint(4, at.y()));
        EXPECT_EQ(fill != none, opens) << row;
    }
    // Leave resets the hovered row to -1.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(listing, &leave);
    EXPECT_EQ(listing->hovered(), -1);

    // A press on one row and a release on another is no click.
    navigation.go(Section::publish);
    // Press on row 2 and release on row 3: a click counts only when both land on the same row.
    QTest::mousePress(listing, Qt::LeftButton, {}, listing->rowRect(2).center());
    QTest::mouseRelease(listing, Qt::LeftButton, {}, listing->rowRect(3).center());
    EXPECT_EQ(navigation.section(), Section::publish);

    // Keys, as with one widget per row: every row that opens is a Tab stop
    // of its own (the tenth names no object and is passed over), Return and
    // Space open, other keys go on to the scrolling view.
    EXPECT_EQ(listing->focusPolicy(), Qt::TabFocus);
    // A Tab-reason focus puts the listing on row 0, and the global focus ring is drawn around the
    // listing.
    listing->setFocus(Qt::TabFocusReason);
    pumpEvents();
    EXPECT_EQ(listing->current(), 0);
    EXPECT_EQ(VelmoraFocusRing::ringedControl(), listing.data());
    std::vector<int> stops;
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(listing, Qt::Key_Tab);
        stops.push_back(listing->current());
    }
    // Row 9 names no object, so the Tab after row 8 lands on row 10.
    EXPECT_EQ(stops, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 10}));
    QTest::keyClick(listing, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(listing->current(), 8);
    EXPECT_TRUE(listing->hasFocus());
    // The ring's outer rectangle must hold row 8 inset by 4 px, so the ring marks the current row
    // and not the whole listing.
    EXPECT_TRUE(VelmoraFocusRing::outerRect().contains(QRectF(listing->rowRect(8)).adjusted(4, 4, -4, -4)));
    QTest::keyClick(listing, Qt::Key_Return);
    EXPECT_EQ(navigation.channelId(), std::optional<QString>("c8"));
    navigation.go(Section::publish);
    const int top = viewTop();
    // Arrow keys do not move the current row. They go on to the scroll area, which scrolls down.
    QTest::keyClick(listing, Qt::Key_Down);
    EXPECT_EQ(listing->current(), 8);
    EXPECT_GT(viewTop(), top) << "the view scrolls";

    // Shift+Tab comes in at the last row that opens, in view.
    listing->clearFocus();
    // Backtab entry lands on row 298, because row 299 is a tenth row without an object.
    listing->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(listing->current(), 298);
    tab->grab();
    // The landing row must be fully inside the view after the paint.
    EXPECT_GE(viewTop() + area->viewport()->height(), listing->rowRect(298).bottom()) << "scrolled into view";
    EXPECT_LE(viewTop(), listing->rowRect(298).top());
    QTest::keyClick(listing, Qt::Key_Space);
    EXPECT_EQ(navigation.channelId(), std::optional<QString>("c298"));
    navigation.go(Section::publish);
    // Tab past the last row that opens leaves the listing.
    QTest::keyClick(listing, Qt::Key_Tab);
    EXPECT_FALSE(listing->hasFocus());
}

TEST_F(FindingGroupTest, AssistiveToolsSeeOneItemPerRow)
{
    // The listing exposes one accessible List whose 300 children are the rows, not child widgets.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(listing);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 300);
    struct Case {
        int row;
        QString name;
        QString description;
        const char* opens; // the object pressing it opens
    };
    // The message is read as a left-to-right sentence, the type and the id
    // each as an isolated run.
    const Case cases[] = {{8, serverSentence(QStringLiteral("many on c8")), isolate("channel") + " " + isolate("c8"), "c8"},
                          {9, serverSentence(QStringLiteral("many on c9")), "", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        navigation.go(Section::publish);
        QAccessibleInterface* item = list->child(c.row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), c.name);
        EXPECT_EQ(item->text(QAccessible::Description), c.description);
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), c.row);
        const QRect r = listing->rowRect(c.row);
        // An item's rect is its row in global coordinates, and childAt at its centre returns the
        // same item.
        EXPECT_EQ(item->rect(), QRect(listing->mapToGlobal(r.topLeft()), r.size()));
        EXPECT_EQ(list->childAt(item->rect().center().x(), item->rect().center().y()), item);
        // Only rows that open are focusable and offer the press action. Pressing row 9 must leave
        // navigation in publish.
        EXPECT_EQ(item->state().focusable, c.opens != nullptr);
        QAccessibleActionInterface* actions = item->actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(actions->actionNames().contains(QAccessibleActionInterface::pressAction()), c.opens != nullptr);
        actions->doAction(QAccessibleActionInterface::pressAction());
        if (c.opens)
            EXPECT_EQ(navigation.channelId(), std::optional<QString>(c.opens));
        else
            EXPECT_EQ(navigation.section(), Section::publish);
    }

    // No row has accessible focus before the listing is focused. After focus and one Tab, child 1
    // is the focus child and child 0 is not.
    EXPECT_EQ(list->focusChild(), nullptr);
    listing->setFocus(Qt::TabFocusReason);
    QTest::keyClick(listing, Qt::Key_Tab);
    ASSERT_NE(list->focusChild(), nullptr);
    EXPECT_EQ(list->focusChild(), list->child(1));
    EXPECT_TRUE(list->child(1)->state().focused);
    EXPECT_FALSE(list->child(0)->state().focused);
}

// Builds a package impact with only an id and a label. The tests add channels, holders and prices.
cv1::PackageImpact package(const char* id, const char* label)
{
    cv1::PackageImpact p;
    p.set_package_id(id);
    p.set_label(label);
    return p;
}

TEST_F(PublishScreenTest, DiffAndImpactShowEveryCase)
{
    cv1::DiffResponse diff;
    auto* change = diff.add_changes();
    change->set_object_type("channel");
    change->set_object_id("c1");
    // Unspecified kind is shown as "(changed)". The missing before value is shown as "(empty)".
    change->set_kind(cv1::CHANGE_KIND_UNSPECIFIED);
    auto* field = change->add_fields();
    field->set_field("name");
    // The markup must show as literal characters, not as bold text.
    field->set_after("<b>News</b>");
    auto* bare = diff.add_changes();
    bare->set_object_type("bundle");
    bare->set_object_id("b1");
    // An added change with no fields shows "No field changes."
    bare->set_kind(cv1::CHANGE_KIND_ADDED);
    auto* access = diff.add_access_changes();
    access->set_code("gain");
    access->set_object_id("p1");
    access->set_message("Package p1 gains News");
    auto* impact = diff.mutable_impact();
    impact->set_usage_known(true);
    // An empty label makes the heading fall back to "Package <id>".
    auto p = package("p1", "");
    // Nine lost channels: the list names eight and then says "and 1 more".
    for (int i = 0; i < 9; ++i)
        p.add_channels_lost("L" + std::to_string(i));
    p.set_holders_active(5);
    p.set_has_price(true);
    // Prices are in centavos: 30000 is ₱300.00 and 150000 is ₱1,500.00, which is ₱300.00 x 5
    // active holders.
    p.set_suggested_price_centavos(30000);
    p.set_revenue_at_risk_centavos(150000);
    auto* holder = p.add_holders();
    holder->set_operator_id("op1");
    holder->set_active(5);
    *impact->add_packages() = p;
    // p2 loses a channel but has no suggested price, so its revenue line says why no amount is
    // shown.
    auto q = package("p2", "Basic");
    q.add_channels_lost("X");
    *impact->add_packages() = q;
    // p3 only gains a channel, so it has no revenue line.
    auto g = package("p3", "Gold");
    g.add_channels_gained("Y");
    *impact->add_packages() = g;

    openFirst(validation(0, 0), diff);
    choose(PublishScreen::Tab::diff);
    const QStringList shown = labels(screen);
    // No baseline_at was set, so the baseline line reads "No baseline yet."
    EXPECT_TRUE(shown.contains("No baseline yet."));
    auto* listing = in<DiffListing>("diff-changes");
    ASSERT_NE(listing, nullptr);
    ASSERT_EQ(listing->count(), 2);
    // Painted, so the markup in a value is drawn as the characters it is.
    EXPECT_EQ(listing->texts(0), QStringList({isolate("channel") + " " + isolate("c1") + "  (changed)", isolate("name"),
                                              isolate("(empty)"), "→", isolate("<b>News</b>")}));
    EXPECT_EQ(listing->texts(1),
              QStringList({isolate("bundle") + " " + isolate("b1") + "  (added)", "No field changes."}));
    // The heading counts the access changes, here one.
    EXPECT_TRUE(shown.contains("Changes what subscribers can watch (1)"));
    EXPECT_TRUE(shown.contains("Package " + isolate("p1")));
    // This label appears because usage_known is true.
    EXPECT_EQ(in<VelmoraLabel>("impact-asof")->text(), "device counts from sorvane-activation");
    EXPECT_EQ(in<VelmoraLabel>("impact-p1-revenue")->text(),
              "Revenue at risk: ₱1,500.00 a month (₱300.00 x 5 active)");
    EXPECT_EQ(in<VelmoraLabel>("impact-p2-revenue")->text(),
              "Revenue at risk: not shown, the package has no suggested price");
    EXPECT_EQ(in<QWidget>("impact-p3-revenue"), nullptr);
    // Operator lines are named "impact-<package>-op-<operator>". Suspended and dormant counts that
    // were not set show as 0.
    EXPECT_EQ(in<VelmoraLabel>("impact-p1-op-op1")->text(), isolate("op1") + ": 5 active, 0 suspended, 0 dormant");
    EXPECT_TRUE(shown.contains(isolate("L0") + ", " + isolate("L1") + ", " + isolate("L2") + ", " + isolate("L3") + ", "
                                + isolate("L4") + ", " + isolate("L5") + ", " + isolate("L6") + ", " + isolate("L7")
                                + " and 1 more"));
    EXPECT_EQ(in<VelmoraLabel>("impact-access-gain-p1")->text(), serverSentence(QStringLiteral("Package p1 gains News")));
}

TEST_F(PublishScreenTest, UnknownUsageAndAccessChangesWithoutImpact)
{
    cv1::DiffResponse diff;
    // A baseline is set and there are no changes, so the listing area shows "No changes."
    diff.mutable_baseline_at()->set_seconds(1700000000);
    auto* access = diff.add_access_changes();
    access->set_code("loss");
    access->set_object_id("p9");
    access->set_message("loses");
    openFirst(validation(0, 0), diff);
    choose(PublishScreen::Tab::diff);
    EXPECT_TRUE(labels(screen).contains("No changes."));
    // An access change with no impact message shows neither the as-of line nor an "Impact"
    // heading.
    EXPECT_EQ(in<QWidget>("impact-asof"), nullptr);
    EXPECT_FALSE(labels(screen).contains("Impact"));

    // Must accept a null impact without crashing. The third argument becomes the prefix of its
    // child names, as "u-p1-revenue" shows below.
    ImpactView view({}, nullptr, "x");
    cv1::Impact impact;
    auto p = package("p1", "P");
    p.set_revenue_at_risk_centavos(100);
    *impact.add_packages() = p;
    // usage_known is left false, so device counts read as unknown and a badge says so. A non-zero
    // revenue at risk still gives a revenue line.
    ImpactView unknown({}, &impact, "u");
    EXPECT_TRUE(labels(&unknown).contains("Devices holding it: unknown (device counts unavailable)"));
    EXPECT_NE(unknown.findChild<QWidget*>("u-p1-revenue"), nullptr);
    bool badge = false;
    for (auto* b : unknown.findChildren<VelmoraBadge*>())
        badge |= b->config().text == "device counts unavailable";
    EXPECT_TRUE(badge);
}

TEST_F(PublishScreenTest, ChangesAreListedLazilyAndRebuiltOnlyForAnotherDiff)
{
    // 20,000 changes of three fields each make a listing far taller than any view, which tests
    // lazy painting.
    constexpr int changes = 20000;
    cv1::DiffResponse diff;
    for (int i = 0; i < changes; ++i) {
        auto* change = diff.add_changes();
        change->set_object_type("channel");
        change->set_object_id("c" + std::to_string(i));
        for (const char* name : {"name", "lcn", "status"}) {
            auto* field = change->add_fields();
            field->set_field(name);
            field->set_before("old");
            field->set_after("new");
        }
    }
    openFirst(validation(0, 0), diff);
    choose(PublishScreen::Tab::diff);
    auto* tab = in<DiffTab>("diff-tab");
    QPointer<DiffListing> listing = tab->listing();
    ASSERT_NE(listing, nullptr);
    ASSERT_EQ(listing->count(), changes);
    // The changes tile the whole listing height with no trailing space.
    EXPECT_EQ(listing->changeRect(changes - 1).bottom(), listing->height() - 1);

    // Only the screenful is drawn, at the top and at the end.
    tab->grab();
    auto painted = listing->lastPainted();
    EXPECT_EQ(painted.first, 0);
    EXPECT_LT(painted.second, 50);
    auto* bar = tab->findChild<VelmoraScrollArea*>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    tab->grab();
    painted = listing->lastPainted();
    // At the very bottom, the painted range ends exactly at the last change (exclusive end).
    EXPECT_EQ(painted.second, changes);
    EXPECT_GT(painted.first, changes - 50);
    EXPECT_EQ(listing->texts(changes - 1).first(), isolate("channel") + " " + isolate("c19999") + "  (changed)");

    // A busy notification (a validation starting) leaves everything as it
    // is; the stale flag redoes the lines above the changes only.
    QPointer<QWidget> baseline = in<QWidget>("diff-baseline");
    // A validation in flight only flags busy. The baseline label must be the same widget
    // afterwards.
    in<VelmoraButton>("publish-validate")->click();
    pumpEvents();
    EXPECT_GT(store.busy(), 0);
    EXPECT_EQ(in<QWidget>("diff-baseline"), baseline.data());
    const int place = bar->value();
    // Marking the store stale adds the "diff-stale" banner but keeps the listing and the scroll
    // value.
    store.markStale();
    pumpEvents();
    EXPECT_NE(in<VelmoraBanner>("diff-stale"), nullptr);
    EXPECT_EQ(tab->listing(), listing.data());
    EXPECT_EQ(bar->value(), place) << "the reader's place survives";

    // Another diff is laid out afresh, in the same listing.
    cv1::DiffResponse small;
    small.add_changes()->set_object_id("only");
    // The same DiffListing object is reused and relaid for the new one-change diff. The fresh
    // validation drops the stale banner by deferred delete.
    answer(validation(0, 0), small);
    EXPECT_EQ(tab->listing(), listing.data());
    EXPECT_EQ(listing->count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(in<VelmoraBanner>("diff-stale"), nullptr);
}

class ExportTabTest : public PublishScreenTest {
protected:
    ExportTab* tab(bool mayExport, const QString& username = "ana")
    {
        auto* layout = new QVBoxLayout(window.home());
        // Creates an ExportTab directly with the store, the export permission and the username.
        // The other boolean is fixed at false in every test here.
        exportTab = new ExportTab(&store, mayExport, false, username, window.home());
        layout->addWidget(exportTab);
        // Without a PublishScreen nothing forwards store changes, so the tab's refresh is wired to
        // the store by hand.
        QObject::connect(&store, &Observable::changed, exportTab, &ExportTab::refresh);
        pumpEvents();
        return exportTab;
    }

    template <class W = QWidget>
    W* at(const QString& name) const
    {
        return exportTab->findChild<W*>(name);
    }

    void load(const cv1::ValidateResponse& v, const cv1::DiffResponse& d = {},
              const cv1::ListExportRequestsResponse& requests = {})
    {
        // Starts a full refresh, holds what refreshAll returns in running until the four replies
        // are given, and then answers them.
        auto running = store.refreshAll();
        answer(v, d, {}, requests);
    }

    // Warnings that each need an acknowledgement, enough to make the tab scroll.
    static std::vector<cv1::Finding> ackWarnings(int count)
    {
        std::vector<cv1::Finding> warnings;
        for (int i = 0; i < count; ++i) {
            const std::string id = std::to_string(i);
            // Warning i names channel c<i> and ack id a<i>, so ack-a5 is the checkbox for channel
            // c5.
            warnings.push_back(finding(cv1::SEVERITY_WARNING, "w", "channel", ("c" + id).c_str(), ("a" + id).c_str()));
        }
        return warnings;
    }

    QPointer<ExportTab> exportTab;
};

TEST_F(ExportTabTest, BannersLabelAndButtonFollowRoleAndValidation)
{
    tab(true);
    // Before any validation, export is blocked with "Validate first.", and no acknowledgement
    // section exists.
    EXPECT_EQ(at<VelmoraBanner>("export-blocked")->config().text, "Validate first.");
    EXPECT_EQ(at<QWidget>("acknowledgements"), nullptr);
    EXPECT_FALSE(at<VelmoraButton>("export-go")->isEnabled());

    load(validation(3, 0, {finding(cv1::SEVERITY_WARNING, "w", "channel", "c", "a1")}));
    // Even with every warning acknowledged, three errors keep export blocked.
    store.acknowledgeAll(true);
    EXPECT_EQ(at<VelmoraBanner>("export-blocked")->config().text,
              "Export is blocked: 3 errors. Fix them on the Validate tab.");
    EXPECT_FALSE(at<VelmoraButton>("export-go")->isEnabled());

    cv1::DiffResponse diff;
    // An access change replaces the direct export button with a request, because a second person
    // must approve.
    diff.add_access_changes()->set_message("gains");
    load(validation(0, 0), diff);
    EXPECT_EQ(at<VelmoraButton>("export-go"), nullptr);
    ASSERT_NE(at<VelmoraButton>("request-go"), nullptr);
    EXPECT_TRUE(at<VelmoraButton>("request-go")->isEnabled());
    EXPECT_NE(at<VelmoraBanner>("needs-second-person"), nullptr);
    EXPECT_EQ(at<VelmoraBanner>("export-role"), nullptr);
}

TEST_F(ExportTabTest, AViewerSeesTheRoleBannerAndADisabledButton)
{
    tab(false);
    load(validation(0, 0));
    EXPECT_EQ(at<VelmoraBanner>("export-role")->config().text, "Only the owner and the engineer role export.");
    EXPECT_FALSE(at<VelmoraButton>("export-go")->isEnabled());
}

TEST_F(ExportTabTest, AcknowledgeAllTicksThenClears)
{
    tab(true);
    load(validation(0, 2,
                    {finding(cv1::SEVERITY_WARNING, "w", "channel", "c1", "a1"),
                     finding(cv1::SEVERITY_WARNING, "w", "channel", "c2", "a2")}));
    // Ticking one of two acknowledgements gives "1 of 2", and export stays disabled until all are
    // ticked.
    at<VelmoraCheckbox>("ack-a1")->config().onChanged(true);
    pumpEvents();
    EXPECT_EQ(at<VelmoraSection>("acknowledgements")->config().title, "Acknowledge before exporting (1 of 2)");
    EXPECT_EQ(at<VelmoraButton>("ack-all")->label(), "Acknowledge all");
    EXPECT_FALSE(at<VelmoraButton>("export-go")->isEnabled());
    // The same button ticks all and then reads "Clear all". A second press clears every
    // acknowledgement.
    at<VelmoraButton>("ack-all")->click();
    pumpEvents();
    EXPECT_TRUE(store.allAcknowledged());
    EXPECT_EQ(at<VelmoraButton>("ack-all")->label(), "Clear all");
    EXPECT_TRUE(at<VelmoraButton>("export-go")->isEnabled());
    at<VelmoraButton>("ack-all")->click();
    pumpEvents();
    EXPECT_TRUE(store.acknowledged().isEmpty());
}

TEST_F(ExportTabTest, ExportSendsTheTrimmedNoteAndShowsTheQuotedPullCommand)
{
    tab(true);
    load(validation(0, 0));
    // A note of blanks is sent as an empty string, after trimming.
    typeText(at<VelmoraTextField>("export-note"), "   ");
    at<VelmoraButton>("export-go")->click();
    // The export press first revalidates. Only after validate is answered does the export call go
    // out.
    api.next("validate").reply(validation(0, 0));
    EXPECT_EQ(api.next("export").requestAs<cv1::ExportRequest>().note(), "");
    cv1::ExportResponse made;
    // An id with shell characters checks that the pull command wraps it in single quotes.
    made.mutable_export_()->set_id("7; rm -rf ~");
    api.next("export").reply(made);
    // The reloads after the export.
    for (int round = 0; round < 5 && !api.pending().empty(); ++round) {
        for (FakeCall* call : api.pending())
            call->reply();
        pumpEvents();
    }
    EXPECT_EQ(at<QLabel>("export-id")->text(), "7; rm -rf ~");
    EXPECT_EQ(at<QLabel>("export-command")->text(), "deploy.sh console-pull '7; rm -rf ~'");
    at<VelmoraButton>("export-copy")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "deploy.sh console-pull '7; rm -rf ~'");
    EXPECT_EQ(at<QWidget>("exports-box")->height(), 88);
}

TEST_F(ExportTabTest, ARefusalWith10ShowsTheStaleBannerAndText)
{
    tab(true);
    load(validation(0, 0), cv1::DiffResponse());
    typeText(at<VelmoraTextField>("export-note"), "  spring  ");
    at<VelmoraButton>("export-go")->click();
    api.next("validate").reply(validation(0, 0));
    EXPECT_EQ(api.next("export").requestAs<cv1::ExportRequest>().note(), "spring");
    // ABORTED means the catalogue changed since validation. It brings the stale banner and an
    // error that points to Validate.
    api.next("export").fail(grpc::StatusCode::ABORTED, "The catalogue changed.");
    pumpEvents();
    ASSERT_NE(at<VelmoraBanner>("export-stale"), nullptr);
    EXPECT_TRUE(at<VelmoraBanner>("export-error")->config().text.endsWith(
        " Press Validate to load the new change set."));
    // The request carried the trimmed note, but the field keeps what was typed.
    EXPECT_EQ(at<VelmoraTextField>("export-note")->lineEdit()->text(), "  spring  ") << "the note survives";
}

cv1::PendingExport pending(const char* id, cv1::ExportRequestState state, const char* by,
                           std::vector<std::string> excluded = {})
{
    // Builds the request with exportRequest from its state, requester and list of excluded users,
    // then sets the id that names its card and buttons.
    cv1::PendingExport r = exportRequest(state, by, std::move(excluded));
    r.set_id(id);
    return r;
}

TEST_F(ExportTabTest, ApprovalsByRoleAndState)
{
    cv1::ListExportRequestsResponse requests;
    *requests.add_requests() = pending("done", cv1::EXPORT_REQUEST_STATE_REJECTED, "cy");
    requests.mutable_requests(0)->set_decided_by("bo");
    requests.mutable_requests(0)->set_decision_reason("not now");
    *requests.add_requests() = pending("mine", cv1::EXPORT_REQUEST_STATE_PENDING, "ana");
    *requests.add_requests() = pending("old", cv1::EXPORT_REQUEST_STATE_STALE, "bo");
    *requests.add_requests() = pending("theirs", cv1::EXPORT_REQUEST_STATE_PENDING, "bo", {"ana"});
    tab(true);
    load(validation(0, 0), {}, requests);

    QStringList order;
    for (QWidget* w : exportTab->findChildren<QWidget*>())
        if (w->objectName().startsWith("request-") && !w->objectName().contains("state")
            && !w->objectName().contains("-by-") && !w->objectName().contains("show")
            && !w->objectName().contains("decision"))
            order.append(w->objectName());
    // Cards are ordered ana's pending request first, then the other pending one, the stale one,
    // and the rejected one last. The heading counts the three that are not decided.
    EXPECT_EQ(order, QStringList({"request-mine", "request-theirs", "request-old", "request-done"}));
    EXPECT_TRUE(labels(exportTab).contains("Pending approvals (3)"));

    EXPECT_EQ(at<VelmoraBanner>("approve-why-mine")->config().text,
              "You requested this export: a second person must approve it.");
    // A requester cannot approve their own request but may cancel it, and no reject reason field
    // is offered.
    EXPECT_FALSE(at<VelmoraButton>("approve-mine")->isEnabled());
    EXPECT_TRUE(at<VelmoraButton>("cancel-mine")->isEnabled());
    EXPECT_EQ(at<QWidget>("reject-reason-mine"), nullptr);

    EXPECT_EQ(at<VelmoraBanner>("approve-why-theirs")->config().text,
              "You authored one of these changes: a person who did not make them must approve it.");
    EXPECT_EQ(at<VelmoraLabel>("who-approves-theirs")->text(),
              "Waiting for a second person: an Owner or Engineer who did not make these edits.");

    // A stale request gets a warning-toned banner, no "who approves" line, and a reason field.
    EXPECT_EQ(at<VelmoraBanner>("approve-why-old")->config().tone, VelmoraTone::warning);
    EXPECT_EQ(at<QWidget>("who-approves-old"), nullptr);
    EXPECT_NE(at<QWidget>("reject-reason-old"), nullptr);
    EXPECT_FALSE(at<VelmoraButton>("reject-old")->isEnabled());
    // Reject stays disabled for a blank reason. The reason is sent trimmed.
    typeText(at<VelmoraTextField>("reject-reason-old"), "   ");
    EXPECT_FALSE(at<VelmoraButton>("reject-old")->isEnabled());
    typeText(at<VelmoraTextField>("reject-reason-old"), " outdated ");
    ASSERT_TRUE(at<VelmoraButton>("reject-old")->isEnabled());
    at<VelmoraButton>("reject-old")->click();
    EXPECT_EQ(api.next("rejectExportRequest").requestAs<cv1::RejectExportRequestRequest>().reason(), "outdated");
    // A failed reject shows the server's text in the error banner. The reload of the requests is
    // answered with the same list.
    api.next("rejectExportRequest").fail(grpc::StatusCode::FAILED_PRECONDITION, "Already decided.");
    api.next("listExportRequests").reply(requests);
    pumpEvents();
    EXPECT_TRUE(at<VelmoraBanner>("export-error")->config().text.contains("Already decided."));

    EXPECT_EQ(at<QLabel>("request-decision-done")->text(),
              "Rejected by " + isolate("bo") + ": " + serverSentence(QStringLiteral("not now")));
    // The decided request's details stay hidden until "request-show-done" is pressed, and its
    // label then reads "Hide".
    EXPECT_EQ(at<QWidget>("req-done"), nullptr);
    at<VelmoraButton>("request-show-done")->click();
    pumpEvents();
    EXPECT_NE(at<QWidget>("req-done"), nullptr);
    EXPECT_EQ(at<VelmoraButton>("request-show-done")->label(), "Hide");
}

// A second press while an export or an approval runs would export twice:
// the button shows the work and offers no action until it ends.
TEST_F(ExportTabTest, WhileAnExportOrAnApprovalRunsItsButtonIsBusyAndAPressSendsNothing)
{
    cv1::ListExportRequestsResponse requests;
    *requests.add_requests() = pending("theirs", cv1::EXPORT_REQUEST_STATE_PENDING, "bo");
    tab(true);
    load(validation(0, 0), {}, requests);

    struct Case {
        const char* button;
        const char* call; // the first call the press makes
    };
    // Each case names the first call its press makes: export revalidates first, and approve calls
    // approveExportRequest directly.
    for (const Case& c : {Case{"export-go", "validate"}, Case{"approve-theirs", "approveExportRequest"}}) {
        SCOPED_TRACE(c.button);
        VelmoraButton* button = at<VelmoraButton>(c.button);
        ASSERT_TRUE(button->isEnabled());
        const int before = api.count(c.call);
        button->click();
        ASSERT_EQ(api.count(c.call), before + 1);
        pumpEvents();
        EXPECT_GT(store.busy(), 0);
        EXPECT_TRUE(button->isBusy());
        // While busy, the button has no onPressed callback, so the second click must not raise the
        // call count.
        EXPECT_FALSE(button->config().onPressed) << "a busy store offers no action";
        button->click();
        pumpEvents();
        EXPECT_EQ(api.count(c.call), before + 1);
        // The work fails; the reloads after it are answered.
        api.next(c.call).fail(grpc::StatusCode::UNAVAILABLE, "Unavailable.");
        for (int round = 0; round < 5 && !api.pending().empty(); ++round) {
            for (FakeCall* call : api.pending()) {
                // The reload returns the same requests, so the "theirs" card and its approve
                // button remain for the next case.
                if (call->operation() == "listExportRequests")
                    call->reply(requests);
                else
                    call->reply();
            }
            pumpEvents();
        }
        // After the failure and the reloads, the store is idle again.
        EXPECT_EQ(store.busy(), 0);
    }
}

TEST_F(ExportTabTest, AViewerCannotApproveOrReject)
{
    cv1::ListExportRequestsResponse requests;
    *requests.add_requests() = pending("r", cv1::EXPORT_REQUEST_STATE_PENDING, "bo");
    // A viewer gets a banner in place of approval and no reject or cancel controls.
    tab(false, "vi");
    load(validation(0, 0), {}, requests);
    EXPECT_EQ(at<VelmoraBanner>("approve-why-r")->config().text,
              "Only the owner and the engineer role approve an export.");
    EXPECT_EQ(at<QWidget>("reject-reason-r"), nullptr);
    EXPECT_EQ(at<QWidget>("cancel-r"), nullptr);
}


// A store change configures the widgets the tabs hold: none is made again,
// so what the user typed, the focus and the scroll position stay.
TEST_F(ExportTabTest, TheOutcomeOfAnApprovalOrARequestShowsWhereTheUserIsLooking)
{
    const std::vector<cv1::Finding> warnings = ackWarnings(30);
    cv1::ListExportRequestsResponse requests;
    *requests.add_requests() = pending("theirs", cv1::EXPORT_REQUEST_STATE_PENDING, "bo");
    tab(true);
    // Thirty acknowledgement rows in a 500 px tab make the approve button sit below the fold.
    exportTab->setFixedHeight(500);
    load(validation(0, 30, warnings), {}, requests);
    auto* scroll = exportTab->findChild<VelmoraScrollArea*>();
    QScrollBar* bar = scroll->verticalScrollBar();
    const auto inView = [&](QWidget* w) {
        const QRect shown(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        return w->isVisible() && scroll->viewport()->rect().contains(shown);
    };
    auto* approve = at<VelmoraButton>("approve-theirs");
    scroll->ensureWidgetVisible(approve);
    pumpEvents();
    ASSERT_TRUE(inView(approve));
    const int place = bar->value();
    // The button must be scrolled into view at a non-zero position, so "unchanged" is a meaningful
    // check.
    ASSERT_GT(place, 0);
    approve->setFocus(Qt::TabFocusReason);
    approve->click();
    pumpEvents();
    ASSERT_GT(store.busy(), 0);
    EXPECT_EQ(bar->value(), place) << "nothing jumps while the store works";
    EXPECT_TRUE(velmoraInside(exportTab, QApplication::focusWidget()));

    cv1::ExportResponse made;
    made.mutable_export_()->set_id("x-42");
    // A successful approval returns the new export. After the reloads, its id and pull command
    // must be in view.
    api.next("approveExportRequest").reply(made);
    for (int round = 0; round < 5 && !api.pending().empty(); ++round) {
        for (FakeCall* call : api.pending())
            call->reply();
        pumpEvents();
    }
    ASSERT_EQ(store.busy(), 0);
    pumpEvents();
    ASSERT_NE(at<QWidget>("export-command"), nullptr);
    EXPECT_TRUE(inView(at<QWidget>("export-id")));
    EXPECT_TRUE(inView(at<QWidget>("export-command")));
}

TEST_F(ExportTabTest, RequestingAnExportKeepsTheViewWhereItWas)
{
    const std::vector<cv1::Finding> warnings = ackWarnings(30);
    cv1::DiffResponse diff;
    diff.add_access_changes()->set_message("gains");
    tab(true);
    exportTab->setFixedHeight(400);
    load(validation(0, 30, warnings), diff);
    // Acknowledging every warning enables the request button.
    store.acknowledgeAll(true);
    pumpEvents();
    auto* scroll = exportTab->findChild<VelmoraScrollArea*>();
    QScrollBar* bar = scroll->verticalScrollBar();
    auto* go = at<VelmoraButton>("request-go");
    ASSERT_NE(go, nullptr);
    ASSERT_TRUE(go->isEnabled());
    // The view is scrolled to the button, and that scroll value must hold through every step of
    // the request.
    scroll->ensureWidgetVisible(go);
    pumpEvents();
    const int place = bar->value();
    ASSERT_GT(place, 0);
    go->setFocus(Qt::TabFocusReason);
    go->click();
    pumpEvents();
    EXPECT_EQ(bar->value(), place);
    // The request also revalidates first, and the view must not move when that answer arrives.
    api.next("validate").reply(validation(0, 30, warnings));
    pumpEvents();
    EXPECT_EQ(bar->value(), place);
    for (int round = 0; round < 6 && !api.pending().empty(); ++round) {
        for (FakeCall* call : api.pending()) {
            if (call->operation() == "diff")
                call->reply(diff);
            else
                call->reply();
        }
        pumpEvents();
    }
    ASSERT_EQ(store.busy(), 0);
    pumpEvents();
    EXPECT_EQ(bar->value(), place) << "the tab does not jump to its top";
    EXPECT_TRUE(velmoraInside(exportTab, QApplication::focusWidget()));
}

TEST_F(ExportTabTest, AStoreChangeKeepsTheWidgetsTheTypedTextTheFocusAndTheScrollPosition)
{
    const std::vector<cv1::Finding> warnings = ackWarnings(30);
    cv1::ListExportRequestsResponse requests;
    *requests.add_requests() = pending("theirs", cv1::EXPORT_REQUEST_STATE_PENDING, "bo");
    tab(true);
    load(validation(0, 30, warnings), {}, requests);
    // Widgets expected to survive a tick, a stale mark and a full reload as the same objects.
    const QStringList kept{"export-note", "export-go",    "acknowledgements", "ack-a5",        "request-theirs",
                           "approve-theirs", "reject-reason-theirs", "reject-theirs", "exports-table", "exports-box"};
    QList<QPointer<QWidget>> before;
    for (const QString& name : kept) {
        before.append(at<QWidget>(name));
        ASSERT_NE(before.last(), nullptr) << name.toStdString();
    }
    typeText(at<VelmoraTextField>("export-note"), "spring release");
    auto* reason = at<VelmoraTextField>("reject-reason-theirs");
    typeText(reason, "not yet");
    reason->lineEdit()->setFocus(Qt::TabFocusReason);
    // The scroll value is read only after this, because the view moves when the field is focused.
    pumpEvents(); // the field reached by Tab comes into view; the user then scrolls
    QScrollBar* bar = exportTab->findChild<VelmoraScrollArea*>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();

    // A tick, a stale mark and a whole reload.
    at<VelmoraCheckbox>("ack-a5")->config().onChanged(true);
    pumpEvents();
    store.markStale();
    pumpEvents();
    load(validation(0, 30, warnings), {}, requests);
    // Deferred deletes are flushed so that any widget that was replaced shows up as a changed
    // pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    for (qsizetype i = 0; i < kept.size(); ++i)
        EXPECT_EQ(at<QWidget>(kept[i]), before[i].data()) << kept[i].toStdString() << " is the same widget";
    EXPECT_EQ(at<VelmoraTextField>("export-note")->lineEdit()->text(), "spring release");
    EXPECT_EQ(reason->lineEdit()->text(), "not yet");
    EXPECT_TRUE(reason->lineEdit()->hasFocus());
    EXPECT_EQ(bar->value(), place);
    // The reject reason survived, so reject stays enabled.
    EXPECT_TRUE(at<VelmoraButton>("reject-theirs")->isEnabled());

    // A part that goes is dropped at once; the request's card goes with it.
    load(validation(0, 0), {}, {});
    EXPECT_EQ(at<QWidget>("acknowledgements"), nullptr);
    EXPECT_EQ(at<QWidget>("request-theirs"), nullptr);
    EXPECT_EQ(at<QWidget>("export-note"), before[0].data());
}

TEST_F(PublishScreenTest, AStoreChangeKeepsTheGroupHeadersAndTheFocus)
{
    std::vector<cv1::Finding> findings{finding(cv1::SEVERITY_ERROR, "alpha", "channel", "a1")};
    for (const char* id : {"c0", "c1"})
        findings.push_back(finding(cv1::SEVERITY_WARNING, "many", "channel", id));
    openFirst(validation(1, 2, findings));
    QPointer<QWidget> header = in<QWidget>("group-many");
    QPointer<QWidget> counts = in<QWidget>("validate-counts");
    ASSERT_NE(header, nullptr);
    header->setFocus(Qt::TabFocusReason);

    // The added finding has an ack id, so the "many" header gains the "Needs acknowledgement"
    // badge and a count of 3.
    findings.push_back(finding(cv1::SEVERITY_WARNING, "many", "channel", "c2", "ack-2"));
    in<VelmoraButton>("publish-validate")->click();
    answer(validation(1, 3, findings));
    store.markStale();
    pumpEvents();
    // The header keeps both its identity and the keyboard focus, and the counts label is reused
    // with the new text.
    EXPECT_EQ(in<QWidget>("group-many"), header.data());
    EXPECT_TRUE(header->hasFocus());
    EXPECT_EQ(in<QWidget>("validate-counts"), counts.data());
    EXPECT_EQ(in<VelmoraLabel>("validate-counts")->text(), "1 error, 3 warnings");
    QStringList badges;
    for (auto* b : header->findChildren<VelmoraBadge*>())
        badges.append(b->config().text);
    EXPECT_EQ(badges, QStringList({"Warning", "Needs acknowledgement", "3"}));
    EXPECT_NE(in<VelmoraBanner>("validate-stale"), nullptr);

    // A group the next validation does not list goes; the others stay.
    findings.erase(findings.begin());
    in<VelmoraButton>("publish-validate")->click();
    answer(validation(0, 3, findings));
    EXPECT_EQ(in<QWidget>("group-alpha"), nullptr);
    EXPECT_EQ(in<QWidget>("group-many"), header.data());
    EXPECT_EQ(in<VelmoraBanner>("validate-stale"), nullptr);
}

TEST_F(PublishScreenTest, AnotherDiffKeepsTheLinesAboveTheChanges)
{
    cv1::DiffResponse diff;
    diff.add_changes()->set_object_id("c1");
    diff.add_access_changes()->set_message("gains");
    openFirst(validation(0, 0), diff);
    choose(PublishScreen::Tab::diff);
    QPointer<QWidget> baseline = in<QWidget>("diff-baseline");
    QPointer<QWidget> impact = in<QWidget>("impact");
    ASSERT_NE(impact, nullptr);
    // A baseline time is set, so the reused baseline label switches to its "Compared with…" text.
    diff.mutable_baseline_at()->set_seconds(1700000000);
    in<VelmoraButton>("publish-validate")->click();
    answer(validation(0, 0), diff);
    EXPECT_EQ(in<QWidget>("diff-baseline"), baseline.data());
    EXPECT_TRUE(in<VelmoraLabel>("diff-baseline")->text().startsWith("Compared with the last import or export, "));
    EXPECT_EQ(in<QWidget>("impact"), impact.data());

    in<VelmoraButton>("publish-validate")->click();
    // An empty diff removes the impact block and shows "diff-empty".
    answer(validation(0, 0), cv1::DiffResponse());
    EXPECT_EQ(in<QWidget>("impact"), nullptr);
    EXPECT_NE(in<QWidget>("diff-empty"), nullptr);
}
} // namespace
} // namespace quillane::test
