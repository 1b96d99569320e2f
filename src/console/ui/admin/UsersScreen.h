#pragma once
// The users section: the console's staff accounts, with the actions an
// owner takes on them. Accounts of the identity service are listed too but
// managed there: the screen offers no action on them.

#include "console/state/UsersStore.h"
#include "kit/Scaffold.h"
#include "kit/Table.h"

#include <QCoroTask>
#include <QPointer>

namespace quillane {

class AppCommands;
class EditGuard;
class SessionController;
struct ScreenContext;
class VelmoraBanner;
class VelmoraButton;

class UsersScreen : public VelmoraScaffold {
    Q_OBJECT
public:
    // The store, the session and the commands belong to the session and the
    // root; the screen may outlive the store (a sign-out) and then shows and
    // does nothing.
    UsersScreen(UsersStore* store, SessionController* session, AppCommands* commands, QWidget* parent = nullptr);
    // In the console: the users store of the context's scope, its session,
    // its commands and its guard of unsaved edits (held by the new-user sheet).
    UsersScreen(const ScreenContext& context, QWidget* parent);
    ~UsersScreen() override;

    // The name cell: the display name, or the user name when it has none;
    // then the user name and "(you)" as marks, which are never cut.
    static VelmoraCell nameCell(const cv1::User& user, const QString& signedIn);

    VelmoraTable<cv1::User>* table() const { return m_table; }
    const VelmoraKeySet& selection() const { return m_selected; }
    // The first listed user whose name is selected; none otherwise.
    std::optional<cv1::User> selectedUser() const;
    QList<VelmoraMenuItem> rowMenu(const cv1::User& user);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void openNew();
    void reload();
    QCoro::Task<> toggle(cv1::User user);
    void openRoles(const cv1::User& user);
    void openReset(const cv1::User& user);
    QList<VelmoraColumn<cv1::User>> columns() const;

    QPointer<UsersStore> m_store;
    QPointer<SessionController> m_session;
    QPointer<AppCommands> m_cmds;
    QPointer<EditGuard> m_edits;
    VelmoraKeySet m_selected;
    bool m_firstShown = false;

    QWidget* m_managedElsewhere;
    VelmoraButton* m_roles;
    VelmoraButton* m_reset;
    VelmoraButton* m_toggle;
    VelmoraButton* m_new;
    VelmoraBanner* m_banner;
    VelmoraTable<cv1::User>* m_table;
};

} // namespace quillane
