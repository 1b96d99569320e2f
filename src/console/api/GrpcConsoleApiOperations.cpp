// The store operations of GrpcConsoleApi: each builds its request, runs
// through the one unary path and picks its result out of the reply.

#include "console/api/GrpcConsoleApiCore.h"

namespace quillane {

using namespace apicore;

// --- catalogue -------------------------------------------------------------------

QCoro::Task<cv1::ListChannelsResponse> GrpcConsoleApi::listChannels(cv1::ListChannelsRequest request)
{
    // Every operation in this file goes through unary. A closed client fails at once with the
    // closed-connection error, and the call counts as running until it ends. Its deadline is
    // Options::callTimeout minus the time spent waiting for a channel, never below zero: 20000 ms
    // with a 3000 ms wait leaves 17000 ms. A failure is thrown as ApiError, after Core::fail tells
    // the session when a token-bearing call got status 16. A success runs the success listener.
    return unary(m_core, methods::listChannels, std::move(request));
}

QCoro::Task<cv1::Channel> GrpcConsoleApi::getChannel(QString id)
{
    // utf8 turns each QString argument into UTF-8 before it goes into a protobuf string field. The
    // same holds for every id, name and text below.
    cv1::GetChannelRequest request;
    request.set_id(utf8(id));
    return unary(m_core, methods::getChannel, std::move(request));
}

QCoro::Task<cv1::Channel> GrpcConsoleApi::updateChannelProfile(QString id, qint64 expectedVersion,
                                                               cv1::ChannelProfile profile)
{
    cv1::UpdateChannelProfileRequest request;
    request.set_id(utf8(id));
    // expectedVersion is sent unchanged, with no check against any local copy. The profile
    // parameter is moved into the request rather than copied.
    request.set_expected_version(expectedVersion);
    *request.mutable_profile() = std::move(profile);
    return unary(m_core, methods::updateChannelProfile, std::move(request));
}

QCoro::Task<std::vector<cv1::Bundle>> GrpcConsoleApi::listBundles()
{
    // mapped awaits the unary task and hands the reply to the lambda by value. taken then moves
    // each bundle out of the reply's repeated field into a vector, keeping the reply's order. If
    // the call fails, the error propagates through mapped before the lambda runs.
    return mapped(unary(m_core, methods::listBundles, cv1::ListBundlesRequest()),
                  [](cv1::ListBundlesResponse reply) { return taken(reply.mutable_bundles()); });
}

QCoro::Task<cv1::Bundle> GrpcConsoleApi::createBundle(cv1::Bundle bundle)
{
    cv1::CreateBundleRequest request;
    *request.mutable_bundle() = std::move(bundle);
    // The bundle is moved into the request whole, and the reply message itself is the result.
    return unary(m_core, methods::createBundle, std::move(request));
}

QCoro::Task<cv1::Bundle> GrpcConsoleApi::updateBundle(cv1::Bundle bundle, qint64 expectedVersion)
{
    cv1::UpdateBundleRequest request;
    *request.mutable_bundle() = std::move(bundle);
    request.set_expected_version(expectedVersion);
    return unary(m_core, methods::updateBundle, std::move(request));
}

QCoro::Task<> GrpcConsoleApi::deleteBundle(QString id, qint64 expectedVersion)
{
    cv1::DeleteBundleRequest request;
    request.set_id(utf8(id));
    request.set_expected_version(expectedVersion);
    // discarded awaits the call and drops its reply, so the task finishes with no value. A failed
    // delete still throws its ApiError to whoever awaits it.
    return discarded(unary(m_core, methods::deleteBundle, std::move(request)));
}

QCoro::Task<cv1::Channel> GrpcConsoleApi::assignChannel(QString channelId, QString bundleId, qint32 lcn,
                                                        qint64 expectedVersion)
{
    cv1::AssignChannelRequest request;
    request.set_channel_id(utf8(channelId));
    request.set_bundle_id(utf8(bundleId));
    request.set_lcn(lcn);
    request.set_expected_version(expectedVersion);
    // lcn and expectedVersion are sent as given, with no range check on this side.
    return unary(m_core, methods::assignChannel, std::move(request));
}

QCoro::Task<std::vector<cv1::Channel>> GrpcConsoleApi::renumberBundle(QString bundleId,
                                                                      std::vector<cv1::LcnAssignment> assignments)
{
    cv1::RenumberBundleRequest request;
    request.set_bundle_id(utf8(bundleId));
    // The assignments are moved into the repeated field one by one, in the given order. An empty
    // vector sends a request with no assignments.
    for (cv1::LcnAssignment& assignment : assignments)
        *request.add_assignments() = std::move(assignment);
    return mapped(unary(m_core, methods::renumberBundle, std::move(request)),
                  [](cv1::RenumberBundleResponse reply) { return taken(reply.mutable_channels()); });
}

QCoro::Task<cv1::MoveBundleRangeResponse> GrpcConsoleApi::moveBundleRange(cv1::MoveBundleRangeRequest request)
{
    // The caller's request is sent untouched, as in listChannels, listAudit and createUser;
    // building and filling it is the caller's job.
    return unary(m_core, methods::moveBundleRange, std::move(request));
}

QCoro::Task<std::vector<cv1::PackageTemplate>> GrpcConsoleApi::listPackages()
{
    return mapped(unary(m_core, methods::listPackages, cv1::ListPackagesRequest()),
                  [](cv1::ListPackagesResponse reply) { return taken(reply.mutable_packages()); });
}

QCoro::Task<cv1::PackageTemplate> GrpcConsoleApi::createPackage(cv1::PackageTemplate package)
{
    cv1::CreatePackageRequest request;
    *request.mutable_package() = std::move(package);
    return unary(m_core, methods::createPackage, std::move(request));
}

QCoro::Task<cv1::PackageTemplate> GrpcConsoleApi::updatePackage(cv1::PackageTemplate package,
                                                                qint64 expectedVersion)
{
    cv1::UpdatePackageRequest request;
    *request.mutable_package() = std::move(package);
    request.set_expected_version(expectedVersion);
    return unary(m_core, methods::updatePackage, std::move(request));
}

QCoro::Task<> GrpcConsoleApi::deletePackage(QString id, qint64 expectedVersion)
{
    cv1::DeletePackageRequest request;
    request.set_id(utf8(id));
    request.set_expected_version(expectedVersion);
    return discarded(unary(m_core, methods::deletePackage, std::move(request)));
}

QCoro::Task<cv1::GetPackageUsageResponse> GrpcConsoleApi::getPackageUsage()
{
    return unary(m_core, methods::getPackageUsage, cv1::GetPackageUsageRequest());
}


// --- publishing ------------------------------------------------------------------

QCoro::Task<cv1::ValidateResponse> GrpcConsoleApi::validate()
{
    return unary(m_core, methods::validate, cv1::ValidateRequest());
}

QCoro::Task<cv1::DiffResponse> GrpcConsoleApi::diff()
{
    return unary(m_core, methods::diff, cv1::DiffRequest());
}

QCoro::Task<cv1::ExportResponse> GrpcConsoleApi::export_(QString note, QStringList acknowledged,
                                                         QString expectedDiffHash)
{
    cv1::ExportRequest request;
    request.set_note(utf8(note));
    // Each acknowledged id is appended as UTF-8 in list order. setStrings neither removes
    // duplicates nor skips empty strings.
    setStrings(request.mutable_acknowledged_warning_ids(), acknowledged);
    request.set_expected_diff_hash(utf8(expectedDiffHash));
    return unary(m_core, methods::export_, std::move(request));
}

QCoro::Task<std::vector<cv1::Export>> GrpcConsoleApi::listExports()
{
    // Same pattern as listBundles, taking the reply's exports field.
    return mapped(unary(m_core, methods::listExports, cv1::ListExportsRequest()),
                  [](cv1::ListExportsResponse reply) { return taken(reply.mutable_exports()); });
}

QCoro::Task<cv1::PendingExport> GrpcConsoleApi::requestExport(QString expectedDiffHash, QStringList acknowledged,
                                                              QString note)
{
    // Takes the same three values as export_ but in a different argument order (hash,
    // acknowledged, note). Callers switching between the two must reorder their arguments.
    cv1::RequestExportRequest request;
    request.set_expected_diff_hash(utf8(expectedDiffHash));
    setStrings(request.mutable_acknowledged_warning_ids(), acknowledged);
    request.set_note(utf8(note));
    return unary(m_core, methods::requestExport, std::move(request));
}

QCoro::Task<std::vector<cv1::PendingExport>> GrpcConsoleApi::listExportRequests()
{
    return mapped(unary(m_core, methods::listExportRequests, cv1::ListExportRequestsRequest()),
                  [](cv1::ListExportRequestsResponse reply) { return taken(reply.mutable_requests()); });
}

QCoro::Task<cv1::ExportResponse> GrpcConsoleApi::approveExportRequest(QString id, QString expectedDiffHash)
{
    cv1::ApproveExportRequestRequest request;
    request.set_id(utf8(id));
    request.set_expected_diff_hash(utf8(expectedDiffHash));
    return unary(m_core, methods::approveExportRequest, std::move(request));
}

QCoro::Task<cv1::PendingExport> GrpcConsoleApi::rejectExportRequest(QString id, QString reason)
{
    cv1::RejectExportRequestRequest request;
    request.set_id(utf8(id));
    request.set_reason(utf8(reason));
    return unary(m_core, methods::rejectExportRequest, std::move(request));
}

QCoro::Task<cv1::PendingExport> GrpcConsoleApi::cancelExportRequest(QString id)
{
    cv1::CancelExportRequestRequest request;
    request.set_id(utf8(id));
    return unary(m_core, methods::cancelExportRequest, std::move(request));
}

// --- audit and users -------------------------------------------------------------

QCoro::Task<cv1::ListAuditResponse> GrpcConsoleApi::listAudit(cv1::ListAuditRequest request)
{
    return unary(m_core, methods::listAudit, std::move(request));
}

QCoro::Task<std::vector<cv1::User>> GrpcConsoleApi::listUsers()
{
    return mapped(unary(m_core, methods::listUsers, cv1::ListUsersRequest()),
                  [](cv1::ListUsersResponse reply) { return taken(reply.mutable_users()); });
}

QCoro::Task<cv1::CreateUserResponse> GrpcConsoleApi::createUser(cv1::CreateUserRequest request)
{
    return unary(m_core, methods::createUser, std::move(request));
}

QCoro::Task<cv1::User> GrpcConsoleApi::setRoles(QString username, std::vector<cv1::Role> roles)
{
    cv1::SetRolesRequest request;
    request.set_username(utf8(username));
    // Each role is copied into the repeated enum field in the given order. Duplicates are kept,
    // and an empty vector sends no roles.
    for (cv1::Role role : roles)
        request.add_roles(role);
    return unary(m_core, methods::setRoles, std::move(request));
}

QCoro::Task<QString> GrpcConsoleApi::resetPassword(QString username, QString password)
{
    cv1::ResetPasswordRequest request;
    request.set_username(utf8(username));
    request.set_password(utf8(password));
    // The result is only the reply's generated_password converted to a QString; anything else in
    // the reply is dropped.
    return mapped(unary(m_core, methods::resetPassword, std::move(request)),
                  [](cv1::ResetPasswordResponse reply) { return qs(reply.generated_password()); });
}

QCoro::Task<cv1::User> GrpcConsoleApi::disableUser(QString username)
{
    cv1::DisableRequest request;
    request.set_username(utf8(username));
    // disableUser and enableUser call the methods named disable and enable, and each returns the
    // user from the reply.
    return unary(m_core, methods::disable, std::move(request));
}

QCoro::Task<cv1::User> GrpcConsoleApi::enableUser(QString username)
{
    cv1::EnableRequest request;
    request.set_username(utf8(username));
    return unary(m_core, methods::enable, std::move(request));
}


} // namespace quillane
