/*
 * Holds the console's user list: each load goes through m_loads, which calls fetchUsers, and its
 * outcome becomes either error() or the new contents of m_users. Account changes send one request,
 * throw storeGone() when the store was destroyed during that await, and then await reload();
 * resetPassword returns the server's password without reloading.
 */
#include "console/state/UsersStore.h"

#include <QPointer>

namespace quillane {

namespace {

QCoro::Task<UserList> fetchUsers(ConsoleApi& api)
{
    co_return makeList(co_await api.listUsers());
}

} // namespace

UsersStore::UsersStore(ConsoleApi& api, QObject* parent)
    : Observable(parent)
    , m_api(api)
    , m_loads(m_clock, [this] { return fetchUsers(m_api); })
{
}

QCoro::Task<> UsersStore::reload()
{
    QPointer<UsersStore> self(this);
    // Observers see loading start and the old error cleared before the request is made.
    m_loading = true;
    m_error.reset();
    notify();
    const auto outcome = co_await m_loads.request();
    if (!self)
        co_return;
    // On failure the previous list stays as it was; only the error is set.
    if (outcome.failure)
        m_error = outcome.failure;
    else
        offerOutcome(m_users, outcome);
    // Still loading while a follow-up runs for a later request.
    m_loading = m_loads.running();
    notify();
}

QCoro::Task<cv1::CreateUserResponse> UsersStore::create(QString username, std::vector<cv1::Role> roles,
                                                        QString password, bool enableTotp)
{
    QPointer<UsersStore> self(this);
    cv1::CreateUserRequest request;
    request.set_username(utf8(username));
    for (const cv1::Role role : roles)
        request.add_roles(role);
    request.set_password(utf8(password));
    request.set_enable_totp(enableTotp);
    cv1::CreateUserResponse created = co_await m_api.createUser(std::move(request));
    // The account already exists on the server here, yet a destroyed store raises instead of
    // yielding it.
    if (!self)
        throw storeGone();
    // The account exists now; a failed reload is shown in error().
    co_await reload();
    co_return created;
}

QCoro::Task<> UsersStore::setRoles(QString username, std::vector<cv1::Role> roles)
{
    QPointer<UsersStore> self(this);
    co_await m_api.setRoles(username, std::move(roles));
    if (!self)
        throw storeGone();
    co_await reload();
}

QCoro::Task<> UsersStore::setDisabled(QString username, bool disabled)
{
    QPointer<UsersStore> self(this);
    // Enabling and disabling are two separate calls; either way the list is reloaded afterwards.
    if (disabled)
        co_await m_api.disableUser(username);
    else
        co_await m_api.enableUser(username);
    if (!self)
        throw storeGone();
    co_await reload();
}

QCoro::Task<QString> UsersStore::resetPassword(QString username)
{
    QPointer<UsersStore> self(this);
    // An empty password asks the server to generate one.
    QString generated = co_await m_api.resetPassword(username);
    if (!self)
        throw storeGone();
    co_return generated;
}

} // namespace quillane
