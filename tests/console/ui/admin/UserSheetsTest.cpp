/*
 * Exercises the user-administration sheets on a signed-in fake session: the role checkboxes, the
 * new-user sheet, the roles sheet and the password-reset sheet. Each test opens a sheet through
 * opened(), which starts its show coroutine against the current users store and finds the sheet on
 * the open page. createUser, setRoles and resetPassword are held, so a test can check the busy
 * state and then reply with a built message or fail with a gRPC status. Widgets are reached by
 * object name through in() and click(). closed, set when the sheet's task ends, shows that a sheet
 * went away.
 */
#include "console/ui/admin/UserSheets.h"

#include "console/state/Permissions.h"
#include "console/ui/admin/SignedInFixture.h"
#include "console/ui/widgets/DialogProbe.h"
#include "console/ui/widgets/EditGuard.h"
#include "console/ui/widgets/MonospaceText.h"
#include "console/ui/widgets/ServerText.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Toggles.h"
#include "wire/Decoding.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QWindow>

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

// Builds a user with the given name and role numbers, in the given order. It serves both as an
// expected value and as the body of fake replies.
cv1::User account(const char* name, std::initializer_list<int> roles)
{
    cv1::User user;
    user.set_username(name);
    for (int role : roles)
        user.add_roles(cv1::Role(role));
    return user;
}

class UserSheetsTest : public SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        for (const char* op : {"createUser", "setRoles", "resetPassword"})
            replies.hold(op);
    }

    // The users store of the current workspace. It exists only while signed in, so endSession
    // takes it before signing out.
    UsersStore* store() const { return &controller->workspace()->users(); }

    template <class S>
    S* opened(QCoro::Task<> sheet)
    {
        // closed is reset and the task is kept in running before the sheet is looked up, so each
        // opened sheet reports its own close.
        closed = false;
        running = track(std::move(sheet));
        return openSheet<S>();
    }

    QCoro::Task<> track(QCoro::Task<> sheet)
    {
        co_await std::move(sheet);
        closed = true;
    }

    template <class W = QWidget>
    W* in(QWidget* sheet, const char* name) const
    {
        return sheet->findChild<W*>(QString::fromLatin1(name));
    }

    // Gives the error banner's text only while it is visible in the sheet, so a hidden banner
    // reads as empty.
    static QString banner(UserSheetBase* sheet)
    {
        return sheet->errorBanner()->isVisibleTo(sheet) ? sheet->errorBanner()->config().text : QString();
    }

    void click(QWidget* sheet, const char* name)
    {
        auto* w = in(sheet, name);
        // A missing widget fails the test with its name instead of passing null to mouseClick.
        ASSERT_NE(w, nullptr) << name;
        QTest::mouseClick(w, Qt::LeftButton);
    }

    static std::vector<int> rolesOf(const google::protobuf::RepeatedField<int>& roles)
    {
        // Copies the repeated role field into a vector so that gtest can compare it and print it
        // on failure.
        return {roles.begin(), roles.end()};
    }

    // The ends of a session: the workspace and its stores are deleted.
    void endSession()
    {
        // The store is watched through a QPointer. Each poll flushes deferred deletes, so the test
        // goes on only once the store has really been deleted.
        QPointer<UsersStore> users(store());
        await(controller->signOut());
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return users.isNull();
        }));
    }

    std::optional<QCoro::Task<>> running;
    bool closed = false;
};

TEST_F(UserSheetsTest, RoleChecksOfferTheSixStaffRolesWithTheirHelp)
{
    // Of the two given roles, only viewer (box 5) has a box among the six, so it is the only one
    // ticked.
    RoleChecks checks({.roles = {cv1::ROLE_VIEWER, cv1::ROLE_TENANT_OWNER}});
    const QList<int> expected{1, 2, 3, 4, 5, 6};
    QList<int> shown;
    for (VelmoraCheckbox* box : checks.findChildren<VelmoraCheckbox*>())
        shown << box->objectName().mid(5).toInt();
    EXPECT_EQ(shown, expected);
    for (const int n : expected) {
        SCOPED_TRACE(n);
        const auto role = cv1::Role(n);
        auto* box = checks.box(role);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->config().label, roleLabel(role));
        EXPECT_EQ(box->value(), n == 5);
        // A box built without an onChanged action is disabled.
        EXPECT_FALSE(box->config().onChanged) << "boxes without an action are disabled";
        auto* help = checks.findChild<VelmoraLabel*>(QStringLiteral("role-help-%1").arg(n));
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->text(), roleHelp(role));
    }
}

TEST_F(UserSheetsTest, NewUserChecksRunInOrderAndSendNothing)
{
    struct Case {
        const char* name;
        QString user;
        bool clearViewer;
        QString password;
        QString error;
    };
    // Each case breaks the earliest rule that still fails, in the order name, role, password
    // length. The short passwords in the first two cases show that later checks are not reached.
    // clearViewer unticks the default viewer role so that none is left.
    const Case cases[] = {
        {"blank name first", "   ", true, "short", "A user name is required."},
        {"no role second", "bob", true, "short", "Pick at least one role."},
        {"short password third", "bob", false, "abcdefghijk",
         "A password needs at least 12 characters (leave it empty to have one generated)."},
        {"one character", "bob", false, "a",
         "A password needs at least 12 characters (leave it empty to have one generated)."},
    };
    // Each case opens a fresh sheet, and Escape closes it before the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* sheet = opened<NewUserSheet>(showNewUserSheet(window.home(), store()));
        ASSERT_NE(sheet, nullptr);
        type(in<VelmoraTextField>(sheet, "user-name"), c.user);
        if (c.clearViewer)
            click(sheet, "role-5");
        type(in<VelmoraTextField>(sheet, "user-password"), c.password);
        click(sheet, "user-create");
        EXPECT_EQ(banner(sheet), c.error);
        EXPECT_FALSE(sheet->busy());
        QTest::keyClick(in<VelmoraTextField>(sheet, "user-name")->lineEdit(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return closed; }));
    }
    EXPECT_EQ(session().count("createUser"), 0);
}

TEST_F(UserSheetsTest, NewUserSendsWhatWasTypedAndTickedAndShowsTheResult)
{
    auto* sheet = opened<NewUserSheet>(showNewUserSheet(window.home(), store()));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), 480);
    EXPECT_EQ(sheet->config().title, "New user");
    EXPECT_TRUE(in<VelmoraTextField>(sheet, "user-name")->lineEdit()->hasFocus());
    // A new sheet starts with only the viewer role ticked.
    EXPECT_EQ(sheet->roles(), RoleList{cv1::ROLE_VIEWER});
    EXPECT_TRUE(in<VelmoraCheckbox>(sheet, "role-5")->value());

    // Both name and password are typed with spaces around them; only the name is trimmed in the
    // request.
    type(in<VelmoraTextField>(sheet, "user-name"), "  bob  ");
    click(sheet, "role-1");
    click(sheet, "role-4");
    const QString typed = " twelve chars ";
    type(in<VelmoraTextField>(sheet, "user-password"), typed);
    click(sheet, "user-totp");
    click(sheet, "user-create");
    EXPECT_TRUE(sheet->busy());
    EXPECT_TRUE(in<VelmoraButton>(sheet, "user-create")->isBusy());

    FakeCall& call = session().next("createUser");
    const auto& request = call.requestAs<cv1::CreateUserRequest>();
    EXPECT_EQ(request.username(), "bob");
    // Roles are sent in the order they were ticked, after the default viewer: 5, then 1, then 4.
    EXPECT_EQ(rolesOf(request.roles()), (std::vector<int>{5, 1, 4}));
    EXPECT_TRUE(request.password() == utf8(typed)) << "the password is sent as typed, untrimmed";
    EXPECT_TRUE(request.enable_totp());
    const int listsBefore = session().count("listUsers");
    cv1::CreateUserResponse created;
    *created.mutable_user() = account("bob", {5, 1, 4});
    const QString uri = "otpauth://totp/Quillane:bob?secret=JBFHX9CSUMMI2IFV";
    created.set_totp_provisioning_uri(utf8(uri));
    call.reply(created);
    // The sheet switches to its result only after the reply, and the user list is reloaded exactly
    // once.
    ASSERT_TRUE(waitUntil([&] { return sheet->showsResult(); }));
    EXPECT_EQ(session().count("listUsers"), listsBefore + 1) << "the list is reloaded after the creation";

    EXPECT_EQ(sheet->config().title, "User " + isolate("bob") + " created");
    EXPECT_EQ(sheet->config().subtitle, "The password is shown once. Copy it now; it is not stored.");
    auto* typedNote = in<VelmoraLabel>(sheet, "password-typed");
    ASSERT_NE(typedNote, nullptr);
    EXPECT_EQ(typedNote->text(), "The password you typed is set.");
    // A typed password is not shown again; a note says it is set, and no generated-password field
    // exists.
    EXPECT_EQ(in(sheet, "generated-password"), nullptr);
    auto* shownUri = in<MonospaceText>(sheet, "totp-uri");
    ASSERT_NE(shownUri, nullptr);
    EXPECT_TRUE(shownUri->text() == uri);
    pumpEvents();
    // Once the result shows, the form's create button must be gone or hidden.
    EXPECT_FALSE(in(sheet, "user-create") && in(sheet, "user-create")->isVisible()) << "the form's button stayed";
    EXPECT_EQ(banner(sheet), QString());
    click(sheet, "user-done");
    EXPECT_TRUE(waitUntil([&] { return closed; }));
}

TEST_F(UserSheetsTest, GeneratedPasswordComesFirstAndCopiesExactlyAsShown)
{
    auto* sheet = opened<NewUserSheet>(showNewUserSheet(window.home(), store()));
    ASSERT_NE(sheet, nullptr);
    type(in<VelmoraTextField>(sheet, "user-name"), "cleo");
    click(sheet, "user-create");
    const auto& request = session().next("createUser").requestAs<cv1::CreateUserRequest>();
    // An empty password field sends an empty password. The fake reply answers it with a generated
    // one.
    EXPECT_TRUE(request.password().empty()) << "an empty password asks the server for one";
    EXPECT_FALSE(request.enable_totp());
    cv1::CreateUserResponse created;
    *created.mutable_user() = account("cleo", {5});
    // The markup in the generated password checks that it is shown as plain text and copied
    // unchanged.
    const QString generated = "Zq7-plum-Haze-41 <b>";
    created.set_generated_password(utf8(generated));
    created.set_totp_provisioning_uri("otpauth://totp/Quillane:cleo?secret=ABC");
    session().next("createUser").reply(created);
    ASSERT_TRUE(waitUntil([&] { return sheet->showsResult(); }));

    auto* password = in<MonospaceText>(sheet, "generated-password");
    auto* uri = in<MonospaceText>(sheet, "totp-uri");
    ASSERT_NE(password, nullptr);
    ASSERT_NE(uri, nullptr);
    // Both fields must be shown before their positions in the sheet are compared; the password has
    // to lie above the URI.
    ASSERT_TRUE(waitUntil([&] { return password->isVisible() && uri->isVisible(); }));
    pumpEvents();
    EXPECT_LT(password->mapTo(sheet, QPoint()).y(), uri->mapTo(sheet, QPoint()).y()) << "the password comes first";
    EXPECT_TRUE(password->text() == generated);
    EXPECT_EQ(password->textFormat(), Qt::PlainText);
    EXPECT_EQ(password->font().weight(), QFont::DemiBold);
    EXPECT_TRUE(password->font().families().contains("Menlo"));
    EXPECT_EQ(in(sheet, "password-typed"), nullptr);

    QGuiApplication::clipboard()->clear();
    click(sheet, "generated-password-copy");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->text() == generated) << "the clipboard holds something else than the shown password";
    // The clipboard data carries a hint that marks it as secret. The clipboard is cleared before
    // and after so nothing carries over into other tests.
    EXPECT_EQ(data->data("x-kde-passwordManagerHint"), "secret");
    QGuiApplication::clipboard()->clear();
}

// A click made right after typing the user name, while the sheet is still
// growing in, ticks the role under the pointer, on its box as on its label:
// the field already takes the keys then, so the boxes take the clicks.
TEST_F(UserSheetsTest, AClickRightAfterTypingTheNameTicksTheRole)
{
    // So long that every click below lands while the page opens; nothing
    // waits for it to end.
    VelmoraRoute::setTransitionOverride(60'000);
    // Runs once clicking the box itself and once its label, each on a fresh sheet whose opening
    // transition is far from done.
    for (const bool onLabel : {false, true}) {
        SCOPED_TRACE(onLabel ? "on the label" : "on the box");
        auto* sheet = opened<NewUserSheet>(showNewUserSheet(window.home(), store()));
        ASSERT_NE(sheet, nullptr);
        auto* page = qobject_cast<VelmoraRoute*>(sheet->parentWidget());
        ASSERT_NE(page, nullptr);
        type(in<VelmoraTextField>(sheet, "user-name"), "bob");
        auto* box = in<VelmoraCheckbox>(sheet, "role-4");
        ASSERT_NE(box, nullptr);
        // Through the window, which hands the click to whatever lies on top there.
        QWidget* target = onLabel ? static_cast<QWidget*>(box->labelWidget()) : box;
        // A click on the box aims at the center of boxRect; a click on the label aims at the label
        // widget's center.
        const QPoint at = onLabel ? target->rect().center() : box->boxRect().center();
        QWindow* shown = window.window->windowHandle();
        ASSERT_NE(shown, nullptr);
        // The click is sent to the window rather than to the widget, so Qt's hit testing picks
        // whatever lies on top at that point during the transition.
        QTest::mouseClick(shown, Qt::LeftButton, {}, target->mapTo(window.window.get(), at));
        // Checks that the click really landed while the page was still opening; otherwise the test
        // would prove nothing.
        ASSERT_LT(page->transitionProgress(), 1.0) << "the click came after the page had opened";

        EXPECT_TRUE(box->value());
        // Role 4 is added as engineer after the default viewer.
        EXPECT_EQ(sheet->roles(), (RoleList{cv1::ROLE_VIEWER, cv1::ROLE_ENGINEER}));
        QTest::keyClick(in<VelmoraTextField>(sheet, "user-name")->lineEdit(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return closed; }));
    }
}

// Typed work in the new-user sheet is asked about before Escape or Cancel
// drops it, with the question every sheet asks; an untouched sheet closes
// at once. Keep editing keeps what was typed and ticked, Don't Save closes,
// Save creates the user and closes, unless the result holds a one-time
// secret that would go unseen.
TEST_F(UserSheetsTest, NewUserSheetAsksBeforeDroppingTypedWork)
{
    enum class Edit { none, name, role, password };
    enum class Way { escape, cancel };
    enum class Answer { none, stay, discard, save, saveWithSecret };
    struct Case {
        const char* name;
        Edit edit;
        Way way;
        Answer answer; // none: nothing is asked
    };
    // Edit chooses what is changed, Way how closing is asked for, and Answer what is chosen in the
    // question. An untouched sheet is tried both ways, and a touched one with every answer.
    const Case cases[] = {
        {"untouched, Escape", Edit::none, Way::escape, Answer::none},
        {"untouched, Cancel", Edit::none, Way::cancel, Answer::none},
        {"name typed, Escape, keep editing", Edit::name, Way::escape, Answer::stay},
        {"name typed, Cancel, keep editing", Edit::name, Way::cancel, Answer::stay},
        {"name typed, Escape, Don't Save", Edit::name, Way::escape, Answer::discard},
        {"role ticked, Cancel, Don't Save", Edit::role, Way::cancel, Answer::discard},
        {"password typed, Escape, Don't Save", Edit::password, Way::escape, Answer::discard},
        {"name typed, Cancel, Save", Edit::name, Way::cancel, Answer::save},
        {"name typed, Escape, Save with a generated password", Edit::name, Way::escape, Answer::saveWithSecret},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case passes a fresh EditGuard to the sheet, which reports typed or ticked work
        // through it.
        EditGuard edits;
        auto* sheet = opened<NewUserSheet>(showNewUserSheet(window.home(), store(), &edits));
        ASSERT_NE(sheet, nullptr);
        auto* name = in<VelmoraTextField>(sheet, "user-name");
        switch (c.edit) {
        case Edit::none: break;
        case Edit::name: type(name, "bob"); break;
        case Edit::role: click(sheet, "role-3"); break;
        case Edit::password: type(in<VelmoraTextField>(sheet, "user-password"), "a-long-password"); break;
        }
        // A typed name also gets role 3 ticked, so that Save has a valid form to send.
        if (c.edit == Edit::name)
            click(sheet, "role-3");
        // The roles are saved here to check later that keep editing left them unchanged.
        const RoleList roles = sheet->roles();
        EXPECT_EQ(edits.hasUnsavedEdits(), c.edit != Edit::none);

        if (c.way == Way::escape)
            QTest::keyClick(name->lineEdit(), Qt::Key_Escape);
        else
            click(sheet, "sheet-cancel");
        pumpEvents();

        if (c.answer == Answer::none) {
            EXPECT_EQ(topDialog(window.navigator), nullptr) << "nothing to ask";
            EXPECT_TRUE(waitUntil([&] { return closed; }));
            continue;
        }
        VelmoraDialogPanel* panel = topDialog(window.navigator);
        ASSERT_NE(panel, nullptr) << "asked first";
        EXPECT_EQ(dialogText(panel, "dialog-title"), "Save changes to the new user?");
        EXPECT_EQ(dialogText(panel, "dialog-message"), "Your changes are lost if you don't save them.");
        EXPECT_EQ(dialogButtons(panel), QStringList({"Save", "Don't Save", "Cancel"}));
        EXPECT_FALSE(closed);

        switch (c.answer) {
        // Escape on the question is the keep-editing answer.
        case Answer::stay: QTest::keyClick(panel, Qt::Key_Escape); break;
        case Answer::discard: pressDialogButton(panel, "Don't Save"); break;
        case Answer::save:
        case Answer::saveWithSecret: {
            const int sent = session().count("createUser");
            pressDialogButton(panel, "Save");
            // Save starts the creation asynchronously, so the test waits for the request before
            // answering it.
            ASSERT_TRUE(waitUntil([&] { return session().count("createUser") > sent; }));
            FakeCall& call = session().next("createUser");
            EXPECT_EQ(call.requestAs<cv1::CreateUserRequest>().username(), "bob");
            cv1::CreateUserResponse created;
            *created.mutable_user() = account("bob", {5, 3});
            // A generated password in the reply is the one-time secret that keeps the sheet open
            // on its result.
            if (c.answer == Answer::saveWithSecret)
                created.set_generated_password("Zq7-plum-Haze-41");
            call.reply(created);
            break;
        }
        case Answer::none: break;
        }
        pumpEvents();
        EXPECT_EQ(topDialog(window.navigator), nullptr);
        // Don't Save and a plain Save close the sheet and leave no unsaved work behind.
        if (c.answer == Answer::discard || c.answer == Answer::save) {
            EXPECT_TRUE(waitUntil([&] { return closed; }));
            EXPECT_FALSE(edits.hasUnsavedEdits());
            continue;
        }
        // In the other cases the same sheet is still the open one.
        ASSERT_EQ(openSheet<NewUserSheet>(), sheet) << "the sheet stays";
        EXPECT_FALSE(closed);
        if (c.answer == Answer::saveWithSecret) {
            ASSERT_TRUE(waitUntil([&] { return sheet->showsResult(); }));
            EXPECT_NE(in(sheet, "generated-password"), nullptr) << "the one-time password is on show";
            EXPECT_FALSE(edits.hasUnsavedEdits());
        } else {
            EXPECT_EQ(name->lineEdit()->text(), c.edit == Edit::name ? "bob" : "");
            EXPECT_EQ(sheet->roles(), roles);
            EXPECT_TRUE(edits.hasUnsavedEdits());
        }
        // Closes it for the next case.
        const bool result = sheet->showsResult();
        click(sheet, result ? "user-done" : "sheet-cancel");
        pumpEvents();
        if (!result) {
            ASSERT_NE(topDialog(window.navigator), nullptr);
            pressDialogButton(topDialog(window.navigator), "Don't Save");
        }
        EXPECT_TRUE(waitUntil([&] { return closed; }));
    }
}

TEST_F(UserSheetsTest, NewUserRefusalKeepsTheFormAndItsTexts)
{
    auto* sheet = opened<NewUserSheet>(showNewUserSheet(window.home(), store()));
    ASSERT_NE(sheet, nullptr);
    type(in<VelmoraTextField>(sheet, "user-name"), "bob");
    click(sheet, "role-3");
    click(sheet, "user-create");
    // The server's refusal is shown as given. The form keeps its name and roles and does not
    // switch to the result.
    session().next("createUser").fail(grpc::StatusCode::ALREADY_EXISTS, "A user named bob exists.");
    EXPECT_EQ(banner(sheet), "A user named bob exists.");
    EXPECT_FALSE(sheet->busy());
    EXPECT_FALSE(in<VelmoraButton>(sheet, "user-create")->isBusy());
    EXPECT_EQ(in<VelmoraTextField>(sheet, "user-name")->lineEdit()->text(), "bob");
    EXPECT_EQ(sheet->roles(), (RoleList{cv1::ROLE_VIEWER, cv1::ROLE_COMMERCIAL}));
    EXPECT_FALSE(sheet->showsResult());
}

TEST_F(UserSheetsTest, ASheetWhoseSessionEndedAsksToSignIn)
{
    cv1::User user = account("dan", {5});
    auto* create = opened<NewUserSheet>(showNewUserSheet(window.home(), store()));
    ASSERT_NE(create, nullptr);
    FakeConsoleApi& before = session();
    // The sheet is opened while signed in, and the session is ended afterwards. A save then asks
    // to sign in, and the earlier API records no createUser.
    endSession();
    type(in<VelmoraTextField>(create, "user-name"), "bob");
    click(create, "user-create");
    EXPECT_EQ(banner(create), "Sign in first.");
    EXPECT_FALSE(create->busy());
    EXPECT_EQ(before.count("createUser"), 0);
}

TEST_F(UserSheetsTest, RolesSheetSendsTheHeldRolesWithTheTickedOnesAfter)
{
    // The held roles 8 and 5 come first, and the newly ticked 4 follows them.
    auto* sheet = opened<RolesSheet>(showRolesSheet(window.home(), store(), account("eve", {8, 5})));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), 420);
    EXPECT_EQ(sheet->config().title, "Roles of " + isolate("eve"));
    EXPECT_EQ(in(sheet, "roles-unknown"), nullptr);
    click(sheet, "role-4");
    click(sheet, "roles-save");
    EXPECT_TRUE(in<VelmoraButton>(sheet, "roles-save")->isBusy());
    FakeCall& call = session().next("setRoles");
    EXPECT_EQ(call.requestAs<cv1::SetRolesRequest>().username(), "eve");
    EXPECT_EQ(rolesOf(call.requestAs<cv1::SetRolesRequest>().roles()), (std::vector<int>{8, 5, 4}));
    call.reply(account("eve", {8, 5, 4}));
    EXPECT_TRUE(waitUntil([&] { return closed; }));
}

TEST_F(UserSheetsTest, RolesSheetRefusalsAndTheEmptySet)
{
    auto* sheet = opened<RolesSheet>(showRolesSheet(window.home(), store(), account("eve", {2})));
    ASSERT_NE(sheet, nullptr);
    // Unticking the only role leaves none, so Save is refused locally and nothing is sent.
    click(sheet, "role-2");
    click(sheet, "roles-save");
    EXPECT_EQ(banner(sheet), "Pick at least one role.");
    EXPECT_EQ(session().count("setRoles"), 0);

    click(sheet, "role-6");
    click(sheet, "roles-save");
    // Starting the request does not clear the local message; only the server's answer replaces it.
    EXPECT_EQ(banner(sheet), "Pick at least one role.") << "the earlier message stays while the request runs";
    session().next("setRoles").fail(grpc::StatusCode::PERMISSION_DENIED, "Only owners change roles.");
    EXPECT_EQ(banner(sheet), "Only owners change roles.");
    EXPECT_FALSE(sheet->busy());
    // The ticks survive the refusal: with role 2 unticked and role 6 ticked, only the scheduler
    // role remains.
    EXPECT_EQ(sheet->roles(), RoleList{cv1::ROLE_SCHEDULER});
    EXPECT_FALSE(closed);
}

TEST_F(UserSheetsTest, AnUnknownRoleFromTheWireLocksTheRolesSheet)
{
    // A newer server sends role 10, which this console does not list.
    cv1::User base = account("fay", {5});
    // A valid user is serialized, an extra role value is appended to the bytes, and the result is
    // decoded again. This gives a user holding a role that has no box here.
    std::string bytes = base.SerializeAsString();
    bytes += std::string("\x10\x0a", 2); // field 2 (roles), varint 10
    const std::optional<cv1::User> decoded = decodeMessage<cv1::User>(bytes);
    ASSERT_TRUE(decoded);
    auto* sheet = opened<RolesSheet>(showRolesSheet(window.home(), store(), *decoded));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->unknownRole());
    auto* warning = in<VelmoraBanner>(sheet, "roles-unknown");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->config().tone, VelmoraTone::warning);
    EXPECT_EQ(warning->config().text,
              "This person holds a role this version of Quillane does not know. Update the app to change their "
              "roles; saving here would remove it.");
    // The sheet's roles hold only the known viewer role; the unknown one is reported through
    // unknownRole().
    EXPECT_EQ(sheet->roles(), RoleList{cv1::ROLE_VIEWER});
    // Ticking or unticking boxes never enables Save while the unknown role is held.
    for (const char* box : {"role-1", "role-5"}) {
        click(sheet, box);
        EXPECT_FALSE(in<VelmoraButton>(sheet, "roles-save")->isEnabled()) << "after ticking " << box;
    }
    // A click on the disabled button sends nothing.
    click(sheet, "roles-save");
    EXPECT_EQ(session().count("setRoles"), 0);
}

TEST_F(UserSheetsTest, ResetShowsTheNewPasswordAndClearsAnEarlierFailure)
{
    auto* sheet = opened<ResetPasswordSheet>(showResetPassword(window.home(), store(), account("gus", {5})));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), 460);
    EXPECT_EQ(sheet->config().title, "Reset password of " + isolate("gus"));
    EXPECT_EQ(sheet->config().subtitle, "The server generates a new password and shows it once.");
    auto* go = in<VelmoraButton>(sheet, "reset-go");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->config().kind, VelmoraButtonKind::destructive);

    click(sheet, "reset-go");
    EXPECT_TRUE(go->isBusy());
    session().next("resetPassword").fail(grpc::StatusCode::UNAVAILABLE, "connection reset");
    // An UNAVAILABLE status appears as a cannot-reach message, with the server's detail in
    // parentheses.
    EXPECT_EQ(banner(sheet), "Cannot reach the server (connection reset).");
    EXPECT_FALSE(go->isBusy());

    click(sheet, "reset-go");
    // The retry keeps the earlier failure on screen until its own answer comes.
    EXPECT_EQ(banner(sheet), "Cannot reach the server (connection reset).") << "kept while the retry runs";
    FakeCall& call = session().next("resetPassword");
    EXPECT_EQ(call.requestAs<cv1::ResetPasswordRequest>().username(), "gus");
    // The reset request carries no password, so the server generates one.
    EXPECT_TRUE(call.requestAs<cv1::ResetPasswordRequest>().password().empty());
    const int listsBefore = session().count("listUsers");
    cv1::ResetPasswordResponse reset;
    const QString fresh = "new-Secret-9876";
    reset.set_generated_password(utf8(fresh));
    call.reply(reset);
    // answered() turns true once the reply is shown, and a success must clear the earlier failure.
    ASSERT_TRUE(waitUntil([&] { return sheet->answered(); }));
    EXPECT_EQ(banner(sheet), QString()) << "a failure is reported beside the new password";
    EXPECT_EQ(sheet->config().subtitle, "Copy it now; it is not stored.");
    auto* shown = in<MonospaceText>(sheet, "reset-password");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->text() == fresh);
    // Unlike a creation, a reset does not reload the user list.
    EXPECT_EQ(session().count("listUsers"), listsBefore) << "a reset does not reload the list";
    pumpEvents();
    QStringList actions;
    // After the reset, Done is the only button still visible in the actions row.
    for (VelmoraButton* b : sheet->actionsRow()->findChildren<VelmoraButton*>()) {
        if (b->isVisibleTo(sheet))
            actions << b->label();
    }
    EXPECT_EQ(actions, QStringList{"Done"});
    click(sheet, "reset-done");
    EXPECT_TRUE(waitUntil([&] { return closed; }));
}

} // namespace
} // namespace quillane::test
