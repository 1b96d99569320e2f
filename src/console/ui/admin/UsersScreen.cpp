/*
 * Shows the users store's accounts in a table, with actions for the selected account in the nav
 * bar and per row in a context menu, each opening a user sheet or toggling the account. Changes of
 * the store or the session run refresh, which rebuilds the nav bar subtitle, the visibility and
 * actions of the bar buttons and the whole table config from the store, the session and the
 * current selection. The selection is a set of user names; each change of it is stored and runs
 * refresh again. Accounts the identity service manages get a label and a disabled menu entry
 * instead of actions. The first reload waits for the first frame after showing; the new-item and
 * refresh commands are bound in the constructor and unbound in the destructor.
 */
#include "console/ui/admin/UsersScreen.h"

#include "console/state/AppCommands.h"
#include "console/state/Permissions.h"
#include "console/state/SessionController.h"
#include "console/ui/admin/UserRules.h"
#include "console/ui/admin/UserSheets.h"
#include "console/ui/widgets/Errors.h"
#include "console/ui/widgets/FirstFrame.h"
#include "console/ui/widgets/Format.h"
#include "console/ui/widgets/EditGuard.h"
#include "console/ui/widgets/ScreenContext.h"
#include "console/ui/widgets/StoreView.h"
#include "console/ui/widgets/ServerText.h"
#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Text.h"

#include <QVBoxLayout>

namespace quillane {

namespace {

// Used both as the bar label and as the disabled menu entry for accounts the identity service
// manages.
const char* const managedElsewhereText = "Manage this person in Keldrin";

// Labels follow the order of the user's roles field; each raw number is cast to cv1::Role before
// roleLabel gets it.
QString rolesText(const cv1::User& user)
{
    QStringList labels;
    for (const int role : user.roles())
        labels << roleLabel(cv1::Role(role));
    return labels.join(QStringLiteral(", "));
}

} // namespace

VelmoraCell UsersScreen::nameCell(const cv1::User& user, const QString& signedIn)
{
    // A long display name is cut at the cell's end: the user name and the
    // "(you)" mark are marks after it, which are never cut, so that accounts
    // with look-alike display names stay apart.
    const QString name = isolatedName(user.username());
    const QString display = isolatedName(user.display_name());
    // Example: user name "ops1", display name "Night shift", signed in as "ops1" gives "Night
    // shift" with marks "(ops1)" and "(you)"; an empty display name gives "ops1" and "(you)" only.
    VelmoraCell cell(display.isEmpty() ? name : display);
    if (!display.isEmpty())
        cell.marks.append({.text = QStringLiteral("(") + name + QStringLiteral(")")});
    // Compared on the raw user name, not the isolated form used for display.
    if (!signedIn.isEmpty() && qs(user.username()) == signedIn)
        cell.marks.append({.text = QStringLiteral("(you)")});
    return cell;
}

UsersScreen::UsersScreen(UsersStore* store, SessionController* session, AppCommands* commands, QWidget* parent)
    : VelmoraScaffold(parent), m_store(store), m_session(session), m_cmds(commands)
{
    setObjectName(QStringLiteral("screen-users"));
    auto* bar = new VelmoraNavBar({.title = QStringLiteral("Users")});
    auto* elsewhere = new VelmoraLabel(QString::fromLatin1(managedElsewhereText), {VelmoraTextRole::secondary});
    elsewhere->setObjectName(QStringLiteral("user-managed-elsewhere"));
    m_managedElsewhere = elsewhere;
    m_roles = new VelmoraButton({.label = QStringLiteral("Roles…"), .kind = VelmoraButtonKind::secondary});
    m_roles->setObjectName(QStringLiteral("user-roles"));
    m_reset = new VelmoraButton({.label = QStringLiteral("Reset password…"), .kind = VelmoraButtonKind::secondary});
    m_reset->setObjectName(QStringLiteral("user-reset"));
    // Bare here; refresh gives it label, kind and action whenever a locally managed user is
    // selected.
    m_toggle = new VelmoraButton;
    m_toggle->setObjectName(QStringLiteral("user-toggle"));
    m_new = new VelmoraButton({.label = QStringLiteral("New user"),
                               .icon = VelmoraGlyph::plus,
                               .kind = VelmoraButtonKind::primary,
                               .onPressed = [this] { openNew(); }});
    m_new->setObjectName(QStringLiteral("user-new"));
    // All of them stay in the bar; the selection decides which are shown.
    bar->setTrailing({m_managedElsewhere, m_roles, m_reset, m_toggle, m_new});
    setNavBar(bar);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_banner = addErrorBanner(column, QStringLiteral("users-error"));
    m_table = new VelmoraTable<cv1::User>;
    m_table->setObjectName(QStringLiteral("users-table"));
    m_table->setAccessibleName(QStringLiteral("Users"));
    column->addWidget(m_table, 1);
    setBody(body);

    // Commands are bound only when given, and unbound by this same key in the destructor.
    if (m_cmds) {
        m_cmds->bind(Cmd::newItem, this, [this] { openNew(); });
        m_cmds->bind(Cmd::refresh, this, [this] { reload(); });
    }
    // Without a store or session there is no connection; refresh then shows zero accounts and no
    // error.
    if (store)
        connect(store, &Observable::changed, this, &UsersScreen::refresh);
    if (session)
        connect(session, &Observable::changed, this, &UsersScreen::refresh);
    refresh();
}

UsersScreen::UsersScreen(const ScreenContext& context, QWidget* parent)
    : UsersScreen(context.users(), context.session, context.commands, parent)
{
    // Set after the delegated constructor, so it is in place before any openNew can run.
    m_edits = context.edits;
}

UsersScreen::~UsersScreen()
{
    if (m_cmds) {
        m_cmds->unbind(Cmd::newItem, this);
        m_cmds->unbind(Cmd::refresh, this);
    }
}

void UsersScreen::showEvent(QShowEvent* event)
{
    VelmoraScaffold::showEvent(event);
    // The first reload is started through startAfterFirstFrame, with m_firstShown as its flag.
    startAfterFirstFrame(this, m_firstShown, [this] { reload(); });
}

void UsersScreen::openNew()
{
    // The raw store goes to the sheet, which keeps it in a guarded pointer of its own.
    detach(showNewUserSheet(this, m_store, m_edits));
}

void UsersScreen::reload()
{
    // Without a store there is nothing to reload.
    if (m_store)
        detach(m_store->reload());
}

void UsersScreen::openRoles(const cv1::User& user)
{
    detach(showRolesSheet(this, m_store, user));
}

void UsersScreen::openReset(const cv1::User& user)
{
    detach(showResetPassword(this, m_store, user));
}

// The user comes by value because the coroutine outlives its caller; the value flips the
// snapshot's flag, so an account shown as active is sent as disabled.
QCoro::Task<> UsersScreen::toggle(cv1::User user)
{
    QPointer<UsersScreen> self(this);
    QPointer<UsersStore> store(m_store);
    if (!store)
        co_return;
    std::exception_ptr failure;
    try {
        // No confirmation, also before disabling.
        co_await store->setDisabled(qs(user.username()), !user.disabled());
    } catch (...) {
        failure = std::current_exception();
    }
    // The error is shown only if the screen survived the await.
    if (failure && self)
        co_await showError(self, failure);
}

// Takes the first account, in store order, whose user name is in the selection; if the selected
// account is gone after a reload, none is returned.
std::optional<cv1::User> UsersScreen::selectedUser() const
{
    if (!m_store || m_selected.isEmpty())
        return std::nullopt;
    for (const cv1::User& user : *m_store->users()) {
        if (m_selected.contains(qs(user.username())))
            return user;
    }
    return std::nullopt;
}

QList<VelmoraMenuItem> UsersScreen::rowMenu(const cv1::User& user)
{
    // Such an account gets one disabled entry and no actions.
    if (managedByIdentity(user))
        return {{.label = QString::fromLatin1(managedElsewhereText), .enabled = false}};
    // Menu actions can run after the screen is destroyed; each checks this pointer first.
    QPointer<UsersScreen> self(this);
    return {
        {.label = QStringLiteral("Set roles…"),
         .onSelected = [self, user] {
             if (self)
                 self->openRoles(user);
         }},
        {.label = QStringLiteral("Reset password…"),
         .onSelected =
             [self, user] {
                 if (self)
                     self->openReset(user);
             },
         .icon = VelmoraGlyph::lock},
        VelmoraMenuItem::makeSeparator(),
        {.label = user.disabled() ? QStringLiteral("Enable") : QStringLiteral("Disable"),
         .onSelected =
             [self, user] {
                 if (self)
                     detach(self->toggle(user));
             },
         .destructive = !user.disabled()},
    };
}

QList<VelmoraColumn<cv1::User>> UsersScreen::columns() const
{
    using User = cv1::User;
    // Empty when no one is signed in, so nameCell then adds no "(you)".
    const QString me = m_session && m_session->user() ? qs(m_session->user()->username()) : QString();
    return {
        {.id = "name", .label = "User",
         .cell =
             [me](const User& u) {
                 VelmoraCell cell = nameCell(u, me);
                 if (managedByIdentity(u))
                     cell.marks.append({.text = QStringLiteral("Keldrin"), .badge = VelmoraTone::accent});
                 if (u.local_login_off())
                     cell.marks.append({.text = QStringLiteral("Local sign-in off")});
                 return cell;
             },
         .sortKey = [](const User& u) { return VelmoraSortKey(qs(u.username())); }, .flex = 2},
        {.id = "roles", .label = "Roles", .cell = [](const User& u) { return VelmoraCell(rolesText(u)); }, .flex = 3},
        {.id = "state", .label = "State",
         .cell =
             [](const User& u) {
                 return u.disabled() ? VelmoraCell(QStringLiteral("Disabled"), VelmoraTone::danger)
                                     : VelmoraCell(QStringLiteral("Active"), VelmoraTone::success);
             },
         .sortKey = [](const User& u) { return VelmoraSortKey(u.disabled()); }, .width = 90},
        {.id = "totp", .label = "2nd factor",
         .cell = [](const User& u) { return VelmoraCell(u.totp_enabled() ? QStringLiteral("Yes") : QStringLiteral("No")); },
         .width = 90},
        {.id = "login", .label = "Last sign-in",
         .cell =
             [](const User& u) {
                 return VelmoraCell(u.has_last_login_at() ? formatTime(u.last_login_at()) : QStringLiteral("never"));
             },
         .sortKey =
             [](const User& u) {
                 // An account that never signed in sorts as 0, before every real sign-in time when
                 // ascending.
                 return VelmoraSortKey(qint64(u.has_last_login_at() ? u.last_login_at().seconds() : 0));
             },
         .flex = 2},
    };
}

void UsersScreen::refresh()
{
    // Zero accounts without a store.
    const qsizetype count = m_store ? qsizetype(m_store->users()->size()) : 0;
    navBar()->configure({.title = QStringLiteral("Users"), .subtitle = countText(count, u"account", u"accounts")});

    const std::optional<cv1::User> selected = selectedUser();
    // identity and local never both hold; with nothing selected both are false, so only New user
    // is shown.
    const bool identity = selected && managedByIdentity(*selected);
    const bool local = selected && !identity;
    m_managedElsewhere->setVisible(identity);
    m_roles->setVisible(local);
    m_reset->setVisible(local);
    m_toggle->setVisible(local);
    if (local) {
        const cv1::User user = *selected;
        // The actions are rebound on each refresh with a copy of the selected user, so they always
        // act on the current selection.
        m_roles->setOnPressed([this, user] { openRoles(user); });
        m_reset->setOnPressed([this, user] { openReset(user); });
        m_toggle->configure({.label = user.disabled() ? QStringLiteral("Enable") : QStringLiteral("Disable"),
                             .kind = user.disabled() ? VelmoraButtonKind::secondary : VelmoraButtonKind::destructive,
                             .onPressed = [this, user] { detach(toggle(user)); }});
    }

    showStoreError(m_banner, m_store ? m_store->error() : std::nullopt);
    const bool loading = m_store && m_store->loading();
    // The whole table is reconfigured each time; rowKey, the selection and selectedUser all key on
    // the raw user name.
    m_table->configure({.columns = columns(),
                        .rows = rowsOf(m_store ? &m_store->users() : nullptr),
                        .rowKey = [](const cv1::User& u) { return qs(u.username()); },
                        .selection = m_selected,
                        .onSelectionChanged =
                            [this](const VelmoraKeySet& keys) {
                                // Storing the keys and refreshing reconfigures the table with the
                                // same selection and updates the bar buttons.
                                m_selected = keys;
                                refresh();
                            },
                        .rowMenu = [this](const cv1::User& u, const VelmoraKeySet&) { return rowMenu(u); },
                        .initialSortColumn = QStringLiteral("name"),
                        .initialAscending = true,
                        .rowHeight = 28,
                        .emptyText = loading ? QStringLiteral("Loading…") : QStringLiteral("No users")});
}

} // namespace quillane
