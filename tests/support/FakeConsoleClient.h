#pragma once
// A console client that a workspace may own and delete while the test keeps
// what it recorded: every operation goes to a FakeConsoleApi that the test
// holds (see FakeConsoleApi for answering calls and driving the stream).
//
// FakeClientFactory makes one such client per session attempt, the way the
// session controller's API factory does, and keeps every fake it made:
//
//     FakeClientFactory clients;
//     clients.onCreate = [](FakeConsoleApi& api) { api.setResponder(...); };
//     SessionController controller(clients.factory(), identity, store, options);
//     ...
//     clients.last().next("whoAmI").reply(...);

#include "console/api/ConsoleClient.h"
#include "console/api/Endpoint.h"
#include "support/FakeConsoleApi.h"

#include <functional>
#include <memory>
#include <vector>

namespace quillane::test {

class FakeConsoleClient final : public ConsoleClient {
public:
    explicit FakeConsoleClient(std::shared_ptr<FakeConsoleApi> fake);

    FakeConsoleApi& fake() const { return *m_fake; }

    void setToken(QString token) override;
    QString token() const override;
    QCoro::Task<cv1::LoginResponse> login(QString username, QString password, QString totp) override;
    QCoro::Task<> logout() override;
    QCoro::Task<cv1::User> whoAmI() override;
    QCoro::Task<> changePassword(QString oldPassword, QString newPassword) override;
    QCoro::Task<QByteArray> getAsset(QString assetId) override;
    std::unique_ptr<WatchSubscription> watch(WatchHandlers handlers) override;
    QCoro::Task<> close() override;

    QCoro::Task<cv1::ListChannelsResponse> listChannels(cv1::ListChannelsRequest request) override;
    QCoro::Task<cv1::Channel> getChannel(QString id) override;
    QCoro::Task<cv1::Channel> updateChannelProfile(QString id, qint64 expectedVersion,
                                                   cv1::ChannelProfile profile) override;
    QCoro::Task<std::vector<cv1::Bundle>> listBundles() override;
    QCoro::Task<cv1::Bundle> createBundle(cv1::Bundle bundle) override;
    QCoro::Task<cv1::Bundle> updateBundle(cv1::Bundle bundle, qint64 expectedVersion) override;
    QCoro::Task<> deleteBundle(QString id, qint64 expectedVersion) override;
    QCoro::Task<cv1::Channel> assignChannel(QString channelId, QString bundleId, qint32 lcn,
                                            qint64 expectedVersion) override;
    QCoro::Task<std::vector<cv1::Channel>> renumberBundle(QString bundleId,
                                                          std::vector<cv1::LcnAssignment> assignments) override;
    QCoro::Task<cv1::MoveBundleRangeResponse> moveBundleRange(cv1::MoveBundleRangeRequest request) override;
    QCoro::Task<std::vector<cv1::PackageTemplate>> listPackages() override;
    QCoro::Task<cv1::PackageTemplate> createPackage(cv1::PackageTemplate package) override;
    QCoro::Task<cv1::PackageTemplate> updatePackage(cv1::PackageTemplate package, qint64 expectedVersion) override;
    QCoro::Task<> deletePackage(QString id, qint64 expectedVersion) override;
    QCoro::Task<cv1::GetPackageUsageResponse> getPackageUsage() override;
    QCoro::Task<cv1::UploadLogoResponse> uploadLogo(cv1::UploadLogoHeader header, QByteArray bytes) override;
    QCoro::Task<cv1::ValidateResponse> validate() override;
    QCoro::Task<cv1::DiffResponse> diff() override;
    QCoro::Task<cv1::ExportResponse> export_(QString note, QStringList acknowledged,
                                             QString expectedDiffHash) override;
    QCoro::Task<std::vector<cv1::Export>> listExports() override;
    QCoro::Task<cv1::PendingExport> requestExport(QString expectedDiffHash, QStringList acknowledged,
                                                  QString note) override;
    QCoro::Task<std::vector<cv1::PendingExport>> listExportRequests() override;
    QCoro::Task<cv1::ExportResponse> approveExportRequest(QString id, QString expectedDiffHash) override;
    QCoro::Task<cv1::PendingExport> rejectExportRequest(QString id, QString reason) override;
    QCoro::Task<cv1::PendingExport> cancelExportRequest(QString id) override;
    QCoro::Task<cv1::ListAuditResponse> listAudit(cv1::ListAuditRequest request) override;
    QCoro::Task<std::vector<cv1::User>> listUsers() override;
    QCoro::Task<cv1::CreateUserResponse> createUser(cv1::CreateUserRequest request) override;
    QCoro::Task<cv1::User> setRoles(QString username, std::vector<cv1::Role> roles) override;
    QCoro::Task<QString> resetPassword(QString username, QString password = QString()) override;
    QCoro::Task<cv1::User> disableUser(QString username) override;
    QCoro::Task<cv1::User> enableUser(QString username) override;

private:
    std::shared_ptr<FakeConsoleApi> m_fake;
};

// The session controller's API factory for tests.
class FakeClientFactory {
public:
    // Runs on every new fake before it is handed out.
    std::function<void(FakeConsoleApi&)> onCreate;

    std::function<std::unique_ptr<ConsoleClient>(const Endpoint&, std::function<void()>)> factory();

    // Every fake made so far, oldest first.
    const std::vector<std::shared_ptr<FakeConsoleApi>>& made() const { return m_made; }
    int count() const { return int(m_made.size()); }
    // The newest fake; fails the test (and throws) when none was made.
    FakeConsoleApi& last() const;
    const std::vector<Endpoint>& endpoints() const { return m_endpoints; }

private:
    std::vector<std::shared_ptr<FakeConsoleApi>> m_made;
    std::vector<Endpoint> m_endpoints;
};

} // namespace quillane::test
