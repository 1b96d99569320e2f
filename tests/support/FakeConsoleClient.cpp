/*
 * Forwards every ConsoleClient operation to a FakeConsoleApi held through a shared pointer, moving
 * the arguments in and returning the fake's task or value as is, so the client keeps no state of
 * its own. FakeClientFactory::factory returns a closure that makes a new fake on each call. The
 * closure gives the fake the expiry callback, runs onCreate, records the fake and its endpoint,
 * and wraps the fake in a new client. The closure captures the factory by pointer, so the factory
 * must outlive every call of the function it handed out.
 */
#include "support/FakeConsoleClient.h"

namespace quillane::test {

// Every method below dereferences m_fake without a check, so the pointer passed in must not be
// null.
FakeConsoleClient::FakeConsoleClient(std::shared_ptr<FakeConsoleApi> fake)
    : m_fake(std::move(fake))
{
}

void FakeConsoleClient::setToken(QString token)
{
    // The token lives in the fake, so token() returns whatever the fake holds, including a token
    // the test set on the fake directly.
    m_fake->setToken(std::move(token));
}

QString FakeConsoleClient::token() const
{
    return m_fake->token();
}

QCoro::Task<cv1::LoginResponse> FakeConsoleClient::login(QString username, QString password, QString totp)
{
    // The task is the fake's own, so awaiting it waits for however the test makes the fake answer.
    return m_fake->login(std::move(username), std::move(password), std::move(totp));
}

QCoro::Task<> FakeConsoleClient::logout()
{
    return m_fake->logout();
}

QCoro::Task<cv1::User> FakeConsoleClient::whoAmI()
{
    return m_fake->whoAmI();
}

QCoro::Task<> FakeConsoleClient::changePassword(QString oldPassword, QString newPassword)
{
    return m_fake->changePassword(std::move(oldPassword), std::move(newPassword));
}

QCoro::Task<QByteArray> FakeConsoleClient::getAsset(QString assetId)
{
    return m_fake->getAsset(std::move(assetId));
}

std::unique_ptr<WatchSubscription> FakeConsoleClient::watch(WatchHandlers handlers)
{
    // The subscription comes from the fake and its ownership passes to the caller.
    return m_fake->watch(std::move(handlers));
}

QCoro::Task<> FakeConsoleClient::close()
{
    // Closing only forwards; the client and its shared pointer stay valid after the task ends.
    return m_fake->close();
}

QCoro::Task<cv1::ListChannelsResponse> FakeConsoleClient::listChannels(cv1::ListChannelsRequest request)
{
    return m_fake->listChannels(std::move(request));
}

QCoro::Task<cv1::Channel> FakeConsoleClient::getChannel(QString id)
{
    return m_fake->getChannel(std::move(id));
}

QCoro::Task<cv1::Channel> FakeConsoleClient::updateChannelProfile(QString id, qint64 expectedVersion, cv1::ChannelProfile profile)
{
    return m_fake->updateChannelProfile(std::move(id), std::move(expectedVersion), std::move(profile));
}

QCoro::Task<std::vector<cv1::Bundle>> FakeConsoleClient::listBundles()
{
    return m_fake->listBundles();
}

QCoro::Task<cv1::Bundle> FakeConsoleClient::createBundle(cv1::Bundle bundle)
{
    return m_fake->createBundle(std::move(bundle));
}

QCoro::Task<cv1::Bundle> FakeConsoleClient::updateBundle(cv1::Bundle bundle, qint64 expectedVersion)
{
    return m_fake->updateBundle(std::move(bundle), std::move(expectedVersion));
}

QCoro::Task<> FakeConsoleClient::deleteBundle(QString id, qint64 expectedVersion)
{
    return m_fake->deleteBundle(std::move(id), std::move(expectedVersion));
}

QCoro::Task<cv1::Channel> FakeConsoleClient::assignChannel(QString channelId, QString bundleId, qint32 lcn, qint64 expectedVersion)
{
    return m_fake->assignChannel(std::move(channelId), std::move(bundleId), std::move(lcn), std::move(expectedVersion));
}

QCoro::Task<std::vector<cv1::Channel>> FakeConsoleClient::renumberBundle(QString bundleId, std::vector<cv1::LcnAssignment> assignments)
{
    return m_fake->renumberBundle(std::move(bundleId), std::move(assignments));
}

QCoro::Task<cv1::MoveBundleRangeResponse> FakeConsoleClient::moveBundleRange(cv1::MoveBundleRangeRequest request)
{
    return m_fake->moveBundleRange(std::move(request));
}

QCoro::Task<std::vector<cv1::PackageTemplate>> FakeConsoleClient::listPackages()
{
    return m_fake->listPackages();
}

QCoro::Task<cv1::PackageTemplate> FakeConsoleClient::createPackage(cv1::PackageTemplate package)
{
    return m_fake->createPackage(std::move(package));
}

QCoro::Task<cv1::PackageTemplate> FakeConsoleClient::updatePackage(cv1::PackageTemplate package, qint64 expectedVersion)
{
    return m_fake->updatePackage(std::move(package), std::move(expectedVersion));
}

QCoro::Task<> FakeConsoleClient::deletePackage(QString id, qint64 expectedVersion)
{
    return m_fake->deletePackage(std::move(id), std::move(expectedVersion));
}

QCoro::Task<cv1::GetPackageUsageResponse> FakeConsoleClient::getPackageUsage()
{
    return m_fake->getPackageUsage();
}

QCoro::Task<cv1::UploadLogoResponse> FakeConsoleClient::uploadLogo(cv1::UploadLogoHeader header, QByteArray bytes)
{
    return m_fake->uploadLogo(std::move(header), std::move(bytes));
}

QCoro::Task<cv1::ValidateResponse> FakeConsoleClient::validate()
{
    return m_fake->validate();
}

QCoro::Task<cv1::DiffResponse> FakeConsoleClient::diff()
{
    return m_fake->diff();
}

QCoro::Task<cv1::ExportResponse> FakeConsoleClient::export_(QString note, QStringList acknowledged, QString expectedDiffHash)
{
    // Passed in the order note, acknowledged, hash; requestExport takes the same three the other
    // way round, and each is forwarded in its own order.
    return m_fake->export_(std::move(note), std::move(acknowledged), std::move(expectedDiffHash));
}

QCoro::Task<std::vector<cv1::Export>> FakeConsoleClient::listExports()
{
    return m_fake->listExports();
}

QCoro::Task<cv1::PendingExport> FakeConsoleClient::requestExport(QString expectedDiffHash, QStringList acknowledged, QString note)
{
    return m_fake->requestExport(std::move(expectedDiffHash), std::move(acknowledged), std::move(note));
}

QCoro::Task<std::vector<cv1::PendingExport>> FakeConsoleClient::listExportRequests()
{
    return m_fake->listExportRequests();
}

QCoro::Task<cv1::ExportResponse> FakeConsoleClient::approveExportRequest(QString id, QString expectedDiffHash)
{
    return m_fake->approveExportRequest(std::move(id), std::move(expectedDiffHash));
}

QCoro::Task<cv1::PendingExport> FakeConsoleClient::rejectExportRequest(QString id, QString reason)
{
    return m_fake->rejectExportRequest(std::move(id), std::move(reason));
}

QCoro::Task<cv1::PendingExport> FakeConsoleClient::cancelExportRequest(QString id)
{
    return m_fake->cancelExportRequest(std::move(id));
}

QCoro::Task<cv1::ListAuditResponse> FakeConsoleClient::listAudit(cv1::ListAuditRequest request)
{
    return m_fake->listAudit(std::move(request));
}

QCoro::Task<std::vector<cv1::User>> FakeConsoleClient::listUsers()
{
    return m_fake->listUsers();
}

QCoro::Task<cv1::CreateUserResponse> FakeConsoleClient::createUser(cv1::CreateUserRequest request)
{
    return m_fake->createUser(std::move(request));
}

QCoro::Task<cv1::User> FakeConsoleClient::setRoles(QString username, std::vector<cv1::Role> roles)
{
    return m_fake->setRoles(std::move(username), std::move(roles));
}

QCoro::Task<QString> FakeConsoleClient::resetPassword(QString username, QString password)
{
    // The header's default gives an empty password, which reaches the fake unchanged.
    return m_fake->resetPassword(std::move(username), std::move(password));
}

QCoro::Task<cv1::User> FakeConsoleClient::disableUser(QString username)
{
    return m_fake->disableUser(std::move(username));
}

QCoro::Task<cv1::User> FakeConsoleClient::enableUser(QString username)
{
    return m_fake->enableUser(std::move(username));
}

std::function<std::unique_ptr<ConsoleClient>(const Endpoint&, std::function<void()>)> FakeClientFactory::factory()
{
    // Each call stands for one session attempt; the factory is reached through the captured this.
    return [this](const Endpoint& endpoint, std::function<void()> onExpired) -> std::unique_ptr<ConsoleClient> {
        auto fake = std::make_shared<FakeConsoleApi>();
        // The expiry callback is set before onCreate runs, so anything onCreate installs already
        // finds it in place.
        fake->setOnExpired(std::move(onExpired));
        // An empty onCreate is skipped and the fake keeps its defaults.
        if (onCreate)
            onCreate(*fake);
        // Both pushes happen on every call, so index i of made() and endpoints() belong to the
        // same attempt; the third call fills index 2 of each.
        m_made.push_back(fake);
        m_endpoints.push_back(endpoint);
        // The client and the factory share the fake, so what it recorded stays readable after the
        // owner deletes the client.
        return std::make_unique<FakeConsoleClient>(fake);
    };
}

FakeConsoleApi& FakeClientFactory::last() const
{
    if (m_made.empty()) {
        // ADD_FAILURE only records the failure and lets the test go on, so the throw is what stops
        // back() from being read on an empty vector.
        ADD_FAILURE() << "no console client was made";
        throw std::runtime_error("no console client");
    }
    return *m_made.back();
}

} // namespace quillane::test
