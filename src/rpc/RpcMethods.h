/*
 * Names each remote procedure once, as a constexpr descriptor whose only stored value is its path.
 * The kind and the request and reply types live in the template arguments, so the typed templates
 * in rpc/RpcCall.h choose their overload from the descriptor's type and check the message types at
 * compile time: call for Unary or ClientStreaming, collect for ServerStreaming. info() turns the
 * types into a runtime MethodInfo through each message's protobuf descriptor, and each namespace's
 * all() gathers these for listing. The preprocessor builds the console paths from literal pieces;
 * the identity paths are written out whole.
 */
#pragma once
// The remote procedures of the console server and the identity service:
// path, kind, request and reply type of each. Calls go through these
// descriptors (rpc/RpcCall.h), which decode every reply themselves.

#include "wire/Wire.h"

#include <google/protobuf/descriptor.h>

#include <vector>

namespace quillane::rpc {

// Kind repeats at run time what the alias type already says, so a listing can tell a streaming
// procedure from a unary one without the templates.
enum class Kind { Unary, ServerStreaming, ClientStreaming };

// A procedure without its types, for listings.
struct MethodInfo {
    // Copied from a descriptor that was initialized with a string literal; literals live for the
    // whole program, so the pointer stays valid wherever the MethodInfo is copied.
    const char* path;
    Kind kind;
    // Taken from the generated message classes; these descriptors belong to the protobuf runtime's
    // pool, so MethodInfo never frees them.
    const google::protobuf::Descriptor* request;
    const google::protobuf::Descriptor* reply;
};

// K is a template argument rather than a field, so a unary and a server-streaming method with the
// same messages are distinct types and cannot be handed to the wrong call template.
template <class Request, class Reply, Kind K>
struct Method {
    using RequestType = Request;
    using ReplyType = Reply;
    static constexpr Kind kind = K;
    // The only data member: brace-initialized from a literal, which keeps every descriptor below a
    // constant expression.
    const char* path;

    // Calls Request::descriptor() at run time, which is why info() is not constexpr although the
    // descriptor is.
    MethodInfo info() const { return {path, K, Request::descriptor(), Reply::descriptor()}; }
};

template <class Request, class Reply>
using Unary = Method<Request, Reply, Kind::Unary>;
template <class Request, class Reply>
using ServerStreaming = Method<Request, Reply, Kind::ServerStreaming>;
template <class Request, class Reply>
using ClientStreaming = Method<Request, Reply, Kind::ClientStreaming>;

namespace console {
// Adjacent literals join at compile time: QUILLANE_PATH("AuthService", "Login") gives
// "/velmora.console.v1.AuthService/Login", the /package.Service/Method form gRPC expects. Both
// arguments must be string literals. The macro is undefined after the console list, so the
// identity paths are spelled in full.
#define QUILLANE_PATH(service, method) "/velmora.console.v1." service "/" method
// AuthService
inline constexpr Unary<cv1::LoginRequest, cv1::LoginResponse> login{QUILLANE_PATH("AuthService", "Login")};
inline constexpr Unary<cv1::LogoutRequest, cv1::LogoutResponse> logout{QUILLANE_PATH("AuthService", "Logout")};
inline constexpr Unary<cv1::WhoAmIRequest, cv1::WhoAmIResponse> whoAmI{QUILLANE_PATH("AuthService", "WhoAmI")};
inline constexpr Unary<cv1::ChangePasswordRequest, cv1::ChangePasswordResponse> changePassword{
    QUILLANE_PATH("AuthService", "ChangePassword")};
// CatalogService
inline constexpr Unary<cv1::ListChannelsRequest, cv1::ListChannelsResponse> listChannels{
    QUILLANE_PATH("CatalogService", "ListChannels")};
// Several procedures reply with a domain message such as Channel, Bundle, PackageTemplate or User
// instead of a response wrapper. The reply type here must match what the server sends, because the
// reply bytes are parsed as exactly this type and a mismatch surfaces as an unreadable reply.
inline constexpr Unary<cv1::GetChannelRequest, cv1::Channel> getChannel{QUILLANE_PATH("CatalogService", "GetChannel")};
inline constexpr Unary<cv1::UpdateChannelProfileRequest, cv1::Channel> updateChannelProfile{
    QUILLANE_PATH("CatalogService", "UpdateChannelProfile")};
inline constexpr Unary<cv1::ListBundlesRequest, cv1::ListBundlesResponse> listBundles{
    QUILLANE_PATH("CatalogService", "ListBundles")};
inline constexpr Unary<cv1::CreateBundleRequest, cv1::Bundle> createBundle{
    QUILLANE_PATH("CatalogService", "CreateBundle")};
inline constexpr Unary<cv1::UpdateBundleRequest, cv1::Bundle> updateBundle{
    QUILLANE_PATH("CatalogService", "UpdateBundle")};
inline constexpr Unary<cv1::DeleteBundleRequest, cv1::DeleteBundleResponse> deleteBundle{
    QUILLANE_PATH("CatalogService", "DeleteBundle")};
inline constexpr Unary<cv1::AssignChannelRequest, cv1::Channel> assignChannel{
    QUILLANE_PATH("CatalogService", "AssignChannel")};
inline constexpr Unary<cv1::RenumberBundleRequest, cv1::RenumberBundleResponse> renumberBundle{
    QUILLANE_PATH("CatalogService", "RenumberBundle")};
inline constexpr Unary<cv1::MoveBundleRangeRequest, cv1::MoveBundleRangeResponse> moveBundleRange{
    QUILLANE_PATH("CatalogService", "MoveBundleRange")};
inline constexpr Unary<cv1::ListPackagesRequest, cv1::ListPackagesResponse> listPackages{
    QUILLANE_PATH("CatalogService", "ListPackages")};
inline constexpr Unary<cv1::CreatePackageRequest, cv1::PackageTemplate> createPackage{
    QUILLANE_PATH("CatalogService", "CreatePackage")};
inline constexpr Unary<cv1::UpdatePackageRequest, cv1::PackageTemplate> updatePackage{
    QUILLANE_PATH("CatalogService", "UpdatePackage")};
inline constexpr Unary<cv1::DeletePackageRequest, cv1::DeletePackageResponse> deletePackage{
    QUILLANE_PATH("CatalogService", "DeletePackage")};
inline constexpr Unary<cv1::GetPackageUsageRequest, cv1::GetPackageUsageResponse> getPackageUsage{
    QUILLANE_PATH("CatalogService", "GetPackageUsage")};
// AssetService
inline constexpr ClientStreaming<cv1::UploadLogoRequest, cv1::UploadLogoResponse> uploadLogo{
    QUILLANE_PATH("AssetService", "UploadLogo")};
// Server streaming: read through collect(), which folds each GetAssetResponse into one value;
// passing it to call() does not compile.
inline constexpr ServerStreaming<cv1::GetAssetRequest, cv1::GetAssetResponse> getAsset{
    QUILLANE_PATH("AssetService", "GetAsset")};
// PublishService
inline constexpr Unary<cv1::ValidateRequest, cv1::ValidateResponse> validate{
    QUILLANE_PATH("PublishService", "Validate")};
inline constexpr Unary<cv1::DiffRequest, cv1::DiffResponse> diff{QUILLANE_PATH("PublishService", "Diff")};
// The trailing underscore is there because export is a C++ keyword.
inline constexpr Unary<cv1::ExportRequest, cv1::ExportResponse> export_{QUILLANE_PATH("PublishService", "Export")};
inline constexpr Unary<cv1::ListExportsRequest, cv1::ListExportsResponse> listExports{
    QUILLANE_PATH("PublishService", "ListExports")};
inline constexpr Unary<cv1::RequestExportRequest, cv1::PendingExport> requestExport{
    QUILLANE_PATH("PublishService", "RequestExport")};
inline constexpr Unary<cv1::ListExportRequestsRequest, cv1::ListExportRequestsResponse> listExportRequests{
    QUILLANE_PATH("PublishService", "ListExportRequests")};
inline constexpr Unary<cv1::ApproveExportRequestRequest, cv1::ExportResponse> approveExportRequest{
    QUILLANE_PATH("PublishService", "ApproveExportRequest")};
inline constexpr Unary<cv1::RejectExportRequestRequest, cv1::PendingExport> rejectExportRequest{
    QUILLANE_PATH("PublishService", "RejectExportRequest")};
inline constexpr Unary<cv1::CancelExportRequestRequest, cv1::PendingExport> cancelExportRequest{
    QUILLANE_PATH("PublishService", "CancelExportRequest")};
// AuditService
inline constexpr Unary<cv1::ListAuditRequest, cv1::ListAuditResponse> listAudit{
    QUILLANE_PATH("AuditService", "ListAudit")};
// UserService
inline constexpr Unary<cv1::ListUsersRequest, cv1::ListUsersResponse> listUsers{
    QUILLANE_PATH("UserService", "ListUsers")};
inline constexpr Unary<cv1::CreateUserRequest, cv1::CreateUserResponse> createUser{
    QUILLANE_PATH("UserService", "CreateUser")};
inline constexpr Unary<cv1::SetRolesRequest, cv1::User> setRoles{QUILLANE_PATH("UserService", "SetRoles")};
inline constexpr Unary<cv1::ResetPasswordRequest, cv1::ResetPasswordResponse> resetPassword{
    QUILLANE_PATH("UserService", "ResetPassword")};
inline constexpr Unary<cv1::DisableRequest, cv1::User> disable{QUILLANE_PATH("UserService", "Disable")};
inline constexpr Unary<cv1::EnableRequest, cv1::User> enable{QUILLANE_PATH("UserService", "Enable")};
// WatchService
inline constexpr ServerStreaming<cv1::WatchRequest, cv1::ChangeEvent> watch{QUILLANE_PATH("WatchService", "Watch")};
#undef QUILLANE_PATH

// Every console procedure, in the order above.
inline std::vector<MethodInfo> all()
{
    // Builds a new vector on each call. A procedure declared above but left out here is absent
    // from what all() returns, and the order should follow the declarations.
    return {login.info(), logout.info(), whoAmI.info(), changePassword.info(), listChannels.info(),
            getChannel.info(), updateChannelProfile.info(), listBundles.info(), createBundle.info(),
            updateBundle.info(), deleteBundle.info(), assignChannel.info(), renumberBundle.info(),
            moveBundleRange.info(), listPackages.info(), createPackage.info(), updatePackage.info(),
            deletePackage.info(), getPackageUsage.info(), uploadLogo.info(), getAsset.info(), validate.info(),
            diff.info(), export_.info(), listExports.info(), requestExport.info(), listExportRequests.info(),
            approveExportRequest.info(), rejectExportRequest.info(), cancelExportRequest.info(),
            listAudit.info(), listUsers.info(), createUser.info(), setRoles.info(), resetPassword.info(),
            disable.info(), enable.info(), watch.info()};
}
} // namespace console

namespace identity {
// The identity service has its own package and message types (iv1), although its method names
// match the console AuthService. The separate namespaces keep the two login and logout constants
// apart.
inline constexpr Unary<iv1::LoginRequest, iv1::LoginResponse> login{"/velmora.identity.v1.AuthService/Login"};
inline constexpr Unary<iv1::LogoutRequest, iv1::LogoutResponse> logout{"/velmora.identity.v1.AuthService/Logout"};

// Both identity procedures, in declaration order.
inline std::vector<MethodInfo> all() { return {login.info(), logout.info()}; }
} // namespace identity

} // namespace quillane::rpc
