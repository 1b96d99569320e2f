#pragma once
// The console's client of the console server over one TLS connection that
// trusts only the shipped certificate authority.

#include "console/api/ConsoleClient.h"
#include "rpc/Connections.h"
#include "rpc/Endpoint.h"

#include <chrono>
#include <functional>
#include <memory>

namespace quillane {

class GrpcConsoleApi final : public ConsoleClient {
public:
    struct Options {
        // Deadline of every call but the asset calls and the change stream.
        std::chrono::milliseconds callTimeout{20'000};
        // Deadline of getAsset and uploadLogo.
        std::chrono::milliseconds assetTimeout{120'000};
        // A connection older than this takes no new calls; they go to a
        // fresh one while running calls finish on the old.
        std::chrono::milliseconds connectionLifetime = RenewingChannel::defaultLifetime;
        ConnectionTimings timings;
    };

    // Slices of an uploaded logo.
    static constexpr qsizetype uploadChunkBytes = 65'536;
    // The most an asset may hold: far above any logo (a logo may have
    // 2 MiB); an asset past it fails with status 13.
    static constexpr qsizetype maxAssetBytes = 16 * 1024 * 1024;

    // Texts of failures made on this side.
    static constexpr const char* closedText = "The connection to the server has been closed.";
    static constexpr const char* assetTooLargeText = "The asset is larger than 16 MiB.";
    static constexpr const char* unusableTokenText =
        "The server's sign-in reply carries no usable session token.";

    // `onExpired` runs (on the main thread) when a call other than login is
    // refused with status 16 while it carried a token. Throws PilotCaError
    // when `caCertificate` is empty.
    GrpcConsoleApi(QByteArray caCertificate, Endpoint endpoint, std::function<void()> onExpired,
                   Options options);
    GrpcConsoleApi(QByteArray caCertificate, Endpoint endpoint, std::function<void()> onExpired);
    // Cancels open change streams; calls in flight still complete.
    ~GrpcConsoleApi() override;

    GrpcConsoleApi(const GrpcConsoleApi&) = delete;
    GrpcConsoleApi& operator=(const GrpcConsoleApi&) = delete;

    // ConsoleClient
    void setToken(QString token) override;
    QString token() const override;
    void setOnCallSucceeded(std::function<void()> listener) override;
    QCoro::Task<cv1::LoginResponse> login(QString username, QString password, QString totp) override;
    QCoro::Task<> logout() override;
    QCoro::Task<cv1::User> whoAmI() override;
    QCoro::Task<> changePassword(QString oldPassword, QString newPassword) override;
    QCoro::Task<QByteArray> getAsset(QString assetId) override;
    std::unique_ptr<WatchSubscription> watch(WatchHandlers handlers) override;
    QCoro::Task<> close() override;

    // Catalogue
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

    // Publishing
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

    // Audit and users
    QCoro::Task<cv1::ListAuditResponse> listAudit(cv1::ListAuditRequest request) override;
    QCoro::Task<std::vector<cv1::User>> listUsers() override;
    QCoro::Task<cv1::CreateUserResponse> createUser(cv1::CreateUserRequest request) override;
    QCoro::Task<cv1::User> setRoles(QString username, std::vector<cv1::Role> roles) override;
    QCoro::Task<QString> resetPassword(QString username, QString password = QString()) override;
    QCoro::Task<cv1::User> disableUser(QString username) override;
    QCoro::Task<cv1::User> enableUser(QString username) override;

    // Shared with the calls that may outlive this object.
    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

} // namespace quillane
