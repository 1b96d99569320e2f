#include "console/state/UsersStore.h"

#include <QPointer>

namespace quillane {

UsersStore::UsersStore(ConsoleApi& api, QObject* parent)
    : Observable(parent)
    , m_api(api)
{
}

QCoro::Task<> UsersStore::reload()
{
    QPointer<UsersStore> self(this);
    m_loading = true;
    m_error.reset();
    notify();
    std::optional<ApiError> failure;
    std::optional<std::vector<cv1::User>> users;
    const quint64 stamp = m_clock.next();
    try {
        users = co_await m_api.listUsers();
    } catch (...) {
        failure = ApiError::from(std::current_exception());
    }
    if (!self)
        co_return;
    if (users)
        m_users.offer(stamp, makeList(std::move(*users)));
    else
        m_error = std::move(failure);
    m_loading = false;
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
