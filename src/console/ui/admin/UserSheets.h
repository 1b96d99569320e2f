#pragma once
// The account sheets of the users screen: a new user, the roles of a user
// and a reset of a user's password, with the two views they share (the role
// check list and the display of a one-time secret).
//
// Each sheet works on the users store it was opened with. When that store
// has gone (the session ended while the sheet was open), an action shows
// "Sign in first." in the sheet's banner.
//
// One-time secrets (generated passwords, second-factor addresses) live only
// in the open sheet: never in a store, never in a log.

#include "console/state/UsersStore.h"
#include "kit/Sheet.h"
#include "wire/Wire.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace quillane {

class EditGuard;
class MonospaceText;
class SheetEdits;
class TextController;
class VelmoraBanner;
class VelmoraButton;
class VelmoraCheckbox;
class VelmoraLabel;
class VelmoraSwitch;
class VelmoraTextField;

// With `edits`, typed work in the new-user sheet is guarded: leaving, and
// its own Escape and Cancel, ask "Save changes to the new user?" first.
QCoro::Task<> showNewUserSheet(QWidget* context, UsersStore* store, EditGuard* edits = nullptr);
QCoro::Task<> showRolesSheet(QWidget* context, UsersStore* store, cv1::User user);
QCoro::Task<> showResetPassword(QWidget* context, UsersStore* store, cv1::User user);

// A set of roles that keeps the order in which they were added.
using RoleList = std::vector<cv1::Role>;
void setRole(RoleList& roles, cv1::Role role, bool held);

// The six staff roles as checkboxes ("role-<n>"), each with its help line
// ("role-help-<n>") indented under it. The tenant roles are not offered.
//
//   [x] Owner
//       28 │ Everything, including users; … (caption)
class RoleChecks : public QWidget {
    Q_OBJECT
public:
    struct Config {
        RoleList roles{};
        std::function<void(cv1::Role, bool)> onChanged{};
    };

    static const std::vector<cv1::Role>& offered();

    explicit RoleChecks(Config config, QWidget* parent = nullptr);
    void configure(Config config);

    VelmoraCheckbox* box(cv1::Role role) const;

private:
    Config m_config;
    std::vector<VelmoraCheckbox*> m_boxes;
};

// A one-time secret: its caption, the secret itself as selectable monospace
// text carrying `id`, and a compact "Copy".
class SecretView : public QWidget {
    Q_OBJECT
public:
    SecretView(const QString& label, const QString& secret, const QString& id, QWidget* parent = nullptr);

    MonospaceText* text() const { return m_text; }
    VelmoraButton* copyButton() const { return m_copy; }

    // Puts `secret` on the clipboard as plain text, marked as a secret for
    // clipboard managers so that they do not keep it in their history.
    static void copyToClipboard(const QString& secret);

private:
    MonospaceText* m_text;
    VelmoraButton* m_copy;
};

// What the three sheets share: the store they were opened with, the
// handle that closes them, one busy flag and one error line.
class UserSheetBase : public VelmoraSheet {
    Q_OBJECT
public:
    bool busy() const { return m_busy; }
    const QString& error() const { return m_error; }
    VelmoraBanner* errorBanner() const { return m_errorBanner; }

protected:
    UserSheetBase(UsersStore* store, VelmoraSheetHandle<VelmoraDone> handle, VelmoraSheet::Config config,
                  QWidget* parent);

    // The store, or none once the session that made it has ended (then the
    // error line says so).
    UsersStore* storeOrComplain();
    // Still shown: touch own state only then.
    bool isOpen() const { return m_handle.isOpen(); }
    void close() const { m_handle.close(); }
    // "Cancel", which runs cancel().
    VelmoraButton* cancelButton();
    virtual void cancel() { close(); }
    void setError(QString error);
    void setBusy(bool busy);
    virtual void refresh() = 0;

    QPointer<UsersStore> m_store;
    VelmoraSheetHandle<VelmoraDone> m_handle;
    VelmoraBanner* m_errorBanner;
    bool m_busy = false;
    QString m_error;
};

class NewUserSheet : public UserSheetBase {
    Q_OBJECT
public:
    static constexpr int minimumPasswordLength = 12;

    NewUserSheet(UsersStore* store, VelmoraSheetHandle<VelmoraDone> handle, EditGuard* edits = nullptr,
                 QWidget* parent = nullptr);
    ~NewUserSheet() override;

    const RoleList& roles() const { return m_roles; }
    bool showsResult() const { return m_result.has_value(); }
    // The form differs from how it opened: something typed, ticked or switched.
    bool edited() const;

private:
    QCoro::Task<> create();
    // Save in the question: creates the user, and goes on only when the
    // result holds no one-time secret that would go unseen.
    QCoro::Task<bool> createFromQuestion();
    QString check() const;
    void showResult();
    void refresh() override;
    void cancel() override;

    TextController* m_name;
    TextController* m_password;
    RoleList m_roles{cv1::ROLE_VIEWER};
    bool m_secondFactor = false;
    std::optional<cv1::CreateUserResponse> m_result;
    RoleChecks* m_checks;
    VelmoraSwitch* m_switch;
    VelmoraButton* m_create;
    SheetEdits* m_edits;
};

class RolesSheet : public UserSheetBase {
    Q_OBJECT
public:
    RolesSheet(UsersStore* store, cv1::User user, VelmoraSheetHandle<VelmoraDone> handle, QWidget* parent = nullptr);

    const RoleList& roles() const { return m_roles; }
    bool unknownRole() const { return m_unknownRole; }

private:
    QCoro::Task<> save();
    void refresh() override;

    cv1::User m_user;
    RoleList m_roles;
    bool m_unknownRole;
    RoleChecks* m_checks;
    VelmoraButton* m_save;
};

class ResetPasswordSheet : public UserSheetBase {
    Q_OBJECT
public:
    ResetPasswordSheet(UsersStore* store, cv1::User user, VelmoraSheetHandle<VelmoraDone> handle,
                       QWidget* parent = nullptr);

    bool answered() const { return m_password.has_value(); }

private:
    QCoro::Task<> reset();
    void refresh() override;

    cv1::User m_user;
    std::optional<QString> m_password;
    VelmoraButton* m_go;
};

} // namespace quillane
