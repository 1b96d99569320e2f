/*
 * Rejects each store operation of SignedOutApi with the same UNAUTHENTICATED ApiError, without
 * reading the arguments or reaching any server. Each operation is a coroutine that calls refuse,
 * which throws refusal()'s error. Because the throw happens inside the coroutine, the returned
 * task holds the error, and the caller sees it when it awaits the task, not when it calls the
 * method. The error is built directly here, so no expiry callback or success listener takes part.
 */
#include "console/api/SignedOutApi.h"

namespace quillane {

namespace {

// Fails the operation that returns T; its arguments are never looked at.
template <class T>
T refuse()
{
    // refuse never returns normally. Its return type only lets `co_return refuse<T>()` type-check
    // against each task's value type, so no T is ever built.
    throw SignedOutApi::refusal();
}

} // namespace

ApiError SignedOutApi::refusal()
{
    // The code is UNAUTHENTICATED, the same code a server gives when it refuses a token. The text
    // is signInFirstText decoded as UTF-8.
    return ApiError(grpc::StatusCode::UNAUTHENTICATED, QString::fromUtf8(signInFirstText));
}

QCoro::Task<cv1::ListChannelsResponse> SignedOutApi::listChannels(cv1::ListChannelsRequest)
{
    co_return refuse<cv1::ListChannelsResponse>();
}

QCoro::Task<cv1::Channel> SignedOutApi::getChannel(QString)
{
    co_return refuse<cv1::Channel>();
}

QCoro::Task<cv1::Channel> SignedOutApi::updateChannelProfile(QString, qint64, cv1::ChannelProfile)
{
    co_return refuse<cv1::Channel>();
}

QCoro::Task<std::vector<cv1::Bundle>> SignedOutApi::listBundles()
{
    co_return refuse<std::vector<cv1::Bundle>>();
}

QCoro::Task<cv1::Bundle> SignedOutApi::createBundle(cv1::Bundle)
{
    co_return refuse<cv1::Bundle>();
}

QCoro::Task<cv1::Bundle> SignedOutApi::updateBundle(cv1::Bundle, qint64)
{
    co_return refuse<cv1::Bundle>();
}

QCoro::Task<> SignedOutApi::deleteBundle(QString, qint64)
{
    // With no value to return, refuse<void> runs as a statement. The co_return after it is never
    // reached; it only makes the body a coroutine, so the task captures the throw.
    refuse<void>();
    co_return;
}

QCoro::Task<cv1::Channel> SignedOutApi::assignChannel(QString, QString, qint32, qint64)
{
    co_return refuse<cv1::Channel>();
}

QCoro::Task<std::vector<cv1::Channel>> SignedOutApi::renumberBundle(QString, std::vector<cv1::LcnAssignment>)
{
    co_return refuse<std::vector<cv1::Channel>>();
}

QCoro::Task<cv1::MoveBundleRangeResponse> SignedOutApi::moveBundleRange(cv1::MoveBundleRangeRequest)
{
    co_return refuse<cv1::MoveBundleRangeResponse>();
}

QCoro::Task<std::vector<cv1::PackageTemplate>> SignedOutApi::listPackages()
{
    co_return refuse<std::vector<cv1::PackageTemplate>>();
}

QCoro::Task<cv1::PackageTemplate> SignedOutApi::createPackage(cv1::PackageTemplate)
{
    co_return refuse<cv1::PackageTemplate>();
}

QCoro::Task<cv1::PackageTemplate> SignedOutApi::updatePackage(cv1::PackageTemplate, qint64)
{
    co_return refuse<cv1::PackageTemplate>();
}

QCoro::Task<> SignedOutApi::deletePackage(QString, qint64)
{
    refuse<void>();
    co_return;
}

QCoro::Task<cv1::GetPackageUsageResponse> SignedOutApi::getPackageUsage()
{
    co_return refuse<cv1::GetPackageUsageResponse>();
}

QCoro::Task<cv1::UploadLogoResponse> SignedOutApi::uploadLogo(cv1::UploadLogoHeader, QByteArray)
{
    // The logo bytes are not measured against uploadChunkBytes or maxAssetBytes here; the refusal
    // comes first whatever their size.
    co_return refuse<cv1::UploadLogoResponse>();
}

QCoro::Task<cv1::ValidateResponse> SignedOutApi::validate()
{
    co_return refuse<cv1::ValidateResponse>();
}

QCoro::Task<cv1::DiffResponse> SignedOutApi::diff()
{
    co_return refuse<cv1::DiffResponse>();
}

QCoro::Task<cv1::ExportResponse> SignedOutApi::export_(QString, QStringList, QString)
{
    co_return refuse<cv1::ExportResponse>();
}

QCoro::Task<std::vector<cv1::Export>> SignedOutApi::listExports()
{
    co_return refuse<std::vector<cv1::Export>>();
}

QCoro::Task<cv1::PendingExport> SignedOutApi::requestExport(QString, QStringList, QString)
{
    co_return refuse<cv1::PendingExport>();
}

QCoro::Task<std::vector<cv1::PendingExport>> SignedOutApi::listExportRequests()
{
    co_return refuse<std::vector<cv1::PendingExport>>();
}

QCoro::Task<cv1::ExportResponse> SignedOutApi::approveExportRequest(QString, QString)
{
    co_return refuse<cv1::ExportResponse>();
}

QCoro::Task<cv1::PendingExport> SignedOutApi::rejectExportRequest(QString, QString)
{
    co_return refuse<cv1::PendingExport>();
}

QCoro::Task<cv1::PendingExport> SignedOutApi::cancelExportRequest(QString)
{
    co_return refuse<cv1::PendingExport>();
}

QCoro::Task<cv1::ListAuditResponse> SignedOutApi::listAudit(cv1::ListAuditRequest)
{
    co_return refuse<cv1::ListAuditResponse>();
}

QCoro::Task<std::vector<cv1::User>> SignedOutApi::listUsers()
{
    co_return refuse<std::vector<cv1::User>>();
}

QCoro::Task<cv1::CreateUserResponse> SignedOutApi::createUser(cv1::CreateUserRequest)
{
    co_return refuse<cv1::CreateUserResponse>();
}

QCoro::Task<cv1::User> SignedOutApi::setRoles(QString, std::vector<cv1::Role>)
{
    co_return refuse<cv1::User>();
}

QCoro::Task<QString> SignedOutApi::resetPassword(QString, QString)
{
    co_return refuse<QString>();
}

QCoro::Task<cv1::User> SignedOutApi::disableUser(QString)
{
    co_return refuse<cv1::User>();
}

QCoro::Task<cv1::User> SignedOutApi::enableUser(QString)
{
    co_return refuse<cv1::User>();
}

} // namespace quillane
