/*
 * Declares the console server's catalogue, publishing, audit and user operations as pure virtual
 * methods that return QCoro::Task, so stores can await results without knowing the transport.
 * ConsoleClient extends this interface with session operations. GrpcConsoleApi implements it over
 * gRPC, and tests substitute fakes. Arguments are taken by value, so an implementation that
 * suspends never refers back to the caller's objects.
 */
#pragma once
// The console server's operations as the stores see them. Every operation
// completes on the UI event loop and fails only with ApiError.

#include "rpc/ApiError.h"
#include "wire/Wire.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <vector>

namespace quillane {

class ConsoleApi {
public:
    // Virtual so that an implementation such as GrpcConsoleApi is fully destroyed when it is
    // deleted through a ConsoleApi pointer.
    virtual ~ConsoleApi() = default;

    // Catalogue
    virtual QCoro::Task<cv1::ListChannelsResponse> listChannels(cv1::ListChannelsRequest request) = 0;
    virtual QCoro::Task<cv1::Channel> getChannel(QString id) = 0;
    virtual QCoro::Task<cv1::Channel> updateChannelProfile(QString id, qint64 expectedVersion,
                                                           cv1::ChannelProfile profile) = 0;
    virtual QCoro::Task<std::vector<cv1::Bundle>> listBundles() = 0;
    virtual QCoro::Task<cv1::Bundle> createBundle(cv1::Bundle bundle) = 0;
    virtual QCoro::Task<cv1::Bundle> updateBundle(cv1::Bundle bundle, qint64 expectedVersion) = 0;
    virtual QCoro::Task<> deleteBundle(QString id, qint64 expectedVersion) = 0;
    virtual QCoro::Task<cv1::Channel> assignChannel(QString channelId, QString bundleId, qint32 lcn,
                                                    qint64 expectedVersion) = 0;
    virtual QCoro::Task<std::vector<cv1::Channel>> renumberBundle(
        QString bundleId, std::vector<cv1::LcnAssignment> assignments) = 0;
    virtual QCoro::Task<cv1::MoveBundleRangeResponse> moveBundleRange(cv1::MoveBundleRangeRequest request) = 0;
    virtual QCoro::Task<std::vector<cv1::PackageTemplate>> listPackages() = 0;
    virtual QCoro::Task<cv1::PackageTemplate> createPackage(cv1::PackageTemplate package) = 0;
    virtual QCoro::Task<cv1::PackageTemplate> updatePackage(cv1::PackageTemplate package,
                                                            qint64 expectedVersion) = 0;
    virtual QCoro::Task<> deletePackage(QString id, qint64 expectedVersion) = 0;
    virtual QCoro::Task<cv1::GetPackageUsageResponse> getPackageUsage() = 0;
    // GrpcConsoleApi sends the header as the first message, then the bytes in slices of
    // uploadChunkBytes. Bytes worth two and a half slices become a header and three chunks, and an
    // empty logo sends the header alone.
    virtual QCoro::Task<cv1::UploadLogoResponse> uploadLogo(cv1::UploadLogoHeader header, QByteArray bytes) = 0;

    // Publishing
    virtual QCoro::Task<cv1::ValidateResponse> validate() = 0;
    virtual QCoro::Task<cv1::DiffResponse> diff() = 0;
    // `export` is a C++ keyword.
    virtual QCoro::Task<cv1::ExportResponse> export_(QString note, QStringList acknowledged,
                                                     QString expectedDiffHash) = 0;
    virtual QCoro::Task<std::vector<cv1::Export>> listExports() = 0;
    // Takes the same three inputs as export_ but in reverse order (expectedDiffHash, acknowledged,
    // note), so switching between the two calls needs the arguments reordered.
    virtual QCoro::Task<cv1::PendingExport> requestExport(QString expectedDiffHash, QStringList acknowledged,
                                                          QString note) = 0;
    virtual QCoro::Task<std::vector<cv1::PendingExport>> listExportRequests() = 0;
    virtual QCoro::Task<cv1::ExportResponse> approveExportRequest(QString id, QString expectedDiffHash) = 0;
    virtual QCoro::Task<cv1::PendingExport> rejectExportRequest(QString id, QString reason) = 0;
    virtual QCoro::Task<cv1::PendingExport> cancelExportRequest(QString id) = 0;

    // Audit and users
    virtual QCoro::Task<cv1::ListAuditResponse> listAudit(cv1::ListAuditRequest request) = 0;
    virtual QCoro::Task<std::vector<cv1::User>> listUsers() = 0;
    virtual QCoro::Task<cv1::CreateUserResponse> createUser(cv1::CreateUserRequest request) = 0;
    virtual QCoro::Task<cv1::User> setRoles(QString username, std::vector<cv1::Role> roles) = 0;
    // A default argument on a virtual method is chosen by the static type of the call. A caller
    // going through ConsoleApi therefore gets this empty password whatever default an override
    // declares.
    virtual QCoro::Task<QString> resetPassword(QString username, QString password = QString()) = 0;
    virtual QCoro::Task<cv1::User> disableUser(QString username) = 0;
    virtual QCoro::Task<cv1::User> enableUser(QString username) = 0;
};

} // namespace quillane
