/*
 * Declares a ConsoleApi with an override for each operation, plus refusal(), which builds the one
 * ApiError they all fail with. signInFirstText holds that error's message as a public constant, so
 * other code can compare against the text without building an error.
 */
#pragma once
// The API of the stand-by stores while nobody is signed in: every operation
// fails at once, before anything is sent, with status 16 and "Sign in
// first.". Only the real client's refusals end a session, so nothing here
// can start a sign-out.

#include "console/api/ConsoleApi.h"

namespace quillane {

// Marked final, so no subclass can replace any of these refusals with an operation that would
// reach the server.
class SignedOutApi final : public ConsoleApi {
public:
    // The message of refusal(). Because it is a public constant, code outside this class can use
    // the same text without constructing an ApiError.
    static constexpr const char* signInFirstText = "Sign in first.";

    // The refusal every operation fails with.
    static ApiError refusal();

    // Every override keeps the exact ConsoleApi signature, so code that holds a ConsoleApi
    // reference calls these unchanged. Awaiting any of them ends in the refusal instead of an
    // answer.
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
    QCoro::Task<std::vector<cv1::Channel>> renumberBundle(
        QString bundleId, std::vector<cv1::LcnAssignment> assignments) override;
    QCoro::Task<cv1::MoveBundleRangeResponse> moveBundleRange(cv1::MoveBundleRangeRequest request) override;
    QCoro::Task<std::vector<cv1::PackageTemplate>> listPackages() override;
    QCoro::Task<cv1::PackageTemplate> createPackage(cv1::PackageTemplate package) override;
    QCoro::Task<cv1::PackageTemplate> updatePackage(cv1::PackageTemplate package,
                                                    qint64 expectedVersion) override;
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
    // Default arguments are bound by the static type of the call. A call made through a ConsoleApi
    // reference takes the default that ConsoleApi declares, not this one, so the two should stay
    // the same.
    QCoro::Task<QString> resetPassword(QString username, QString password = QString()) override;
    QCoro::Task<cv1::User> disableUser(QString username) override;
    QCoro::Task<cv1::User> enableUser(QString username) override;
};

} // namespace quillane
