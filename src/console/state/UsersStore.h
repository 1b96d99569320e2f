#pragma once
// The console's user accounts. Loading never raises (a failure is kept in
// error()); account changes raise the ApiError of the failing call and
// reload the list after they succeed.

#include "console/api/ConsoleApi.h"
#include "console/state/SerialLoad.h"
#include "core/Observable.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace quillane {

using UserList = ListSnapshot<cv1::User>;

class UsersStore : public Observable {
    Q_OBJECT
public:
    // `api` must outlive the store.
    explicit UsersStore(ConsoleApi& api, QObject* parent = nullptr);

    const UserList& users() const { return m_users.list(); }
    bool loading() const { return m_loading; }
    const std::optional<ApiError>& error() const { return m_error; }

    // Loads the list; while a load runs, waits for one that starts after it.
    QCoro::Task<> reload();
    // Yields the server's answer: the new user, a generated password when
    // none was given, and the second-factor provisioning address.
    QCoro::Task<cv1::CreateUserResponse> create(QString username, std::vector<cv1::Role> roles,
                                                QString password, bool enableTotp);
    QCoro::Task<> setRoles(QString username, std::vector<cv1::Role> roles);
    QCoro::Task<> setDisabled(QString username, bool disabled);
    // Asks the server for a generated password and yields it; the list is
    // not reloaded.
    QCoro::Task<QString> resetPassword(QString username);

private:
    ConsoleApi& m_api;
    StampClock m_clock;
    HeldList<cv1::User> m_users;
    SerialLoad<UserList> m_loads;
    bool m_loading = false;
    std::optional<ApiError> m_error;
};

} // namespace quillane
