// The generated schemas checked against the protocol as the servers speak it:
// every message with its fields (wire number, name, type), every enumeration
// with its values, and every remote procedure with its path and streaming
// kind. The tables are written from the protocol definition, not from the
// .proto files, so a wrong number or type in a schema file shows up here.

#include "wire/Wire.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// These match the package() of the generated files and what packageOf yields for each table row's
// full name.
constexpr const char* consolePackage = "velmora.console.v1";
constexpr const char* identityPackage = "velmora.identity.v1";

// One row per message: its full name, its field count and its fields rendered the way fieldsOf
// renders them.
struct MessageRow {
    const char* fullName;
    // Compared with field_count() separately from the text, so a wrong count is reported on its
    // own line of failure output.
    int fieldCount;
    // "number name type" per field, name as the code uses it (lowerCamelCase),
    // types of the same package by short name.
    const char* fields;
};

// Each fields string must match fieldsOf exactly: declaration order, "; " between fields, the
// lowerCamelCase name, "repeated " before the type, and a trailing " oneof <name>" for oneof
// members. Types from other packages, such as google.protobuf.Timestamp, keep their full name.
// Messages without fields have count 0 and an empty string.
const MessageRow messageRows[] = {
    {"velmora.console.v1.LocalisedText", 3, "1 en string; 2 tl string; 3 ceb string"},
    {"velmora.console.v1.ContentCost", 6,
     "1 licensor string; 2 contractRef string; 3 startDate string; 4 endDate string; "
     "5 feeModel FeeModel; 6 amountCentavos int64"},
    {"velmora.console.v1.Territory", 2,
     "1 includePsgc repeated string; 2 excludePsgc repeated string"},
    {"velmora.console.v1.Rights", 3, "1 dvr bool; 2 startOver bool; 3 catchUp bool"},
    {"velmora.console.v1.ChannelProfile", 13,
     "1 displayName string; 2 shortName string; 3 descriptionShort LocalisedText; "
     "4 descriptionLong LocalisedText; 5 genre string; 6 languages repeated string; "
     "7 contentRating string; 8 carriageClass CarriageClass; 9 contentCost ContentCost; "
     "10 territory Territory; 11 rights Rights; 12 epgSourceId string; 13 status ChannelStatus"},
    {"velmora.console.v1.ChannelTechnical", 6,
     "1 kind string; 2 sourceGroup string; 3 encoderHost string; 4 definition SourceDefinition; "
     "5 rowIndex int32; 6 tsi int32"},
    {"velmora.console.v1.Logo", 4,
     "1 variant LogoVariant; 2 assetId string; 3 mimeType string; 4 sizeBytes int64"},
    {"velmora.console.v1.Channel", 9,
     "1 id string; 2 version int64; 3 profile ChannelProfile; 4 technical ChannelTechnical; "
     "5 bundleId string; 6 lcn int32; 7 logos repeated Logo; "
     "8 updatedAt google.protobuf.Timestamp; 9 updatedBy string"},
    {"velmora.console.v1.Bundle", 11,
     "1 id string; 2 version int64; 3 label string; 4 kind BundleKind; 5 lcnStart int32; "
     "6 lcnEnd int32; 7 priceCentavos int64; 8 keyGroupNote string; 9 channelCount int32; "
     "10 updatedAt google.protobuf.Timestamp; 11 updatedBy string"},
    {"velmora.console.v1.PackageTemplate", 8,
     "1 id string; 2 version int64; 3 label string; 4 bundleIds repeated string; "
     "5 kind PackageKind; 6 suggestedPriceCentavos int64; 7 updatedAt google.protobuf.Timestamp; "
     "8 updatedBy string"},
    {"velmora.console.v1.GetPackageUsageRequest", 0, ""},
    {"velmora.console.v1.HolderCount", 4,
     "1 operatorId string; 2 active int64; 3 suspended int64; 4 dormant int64"},
    {"velmora.console.v1.PackageHolders", 5,
     "1 packageId string; 2 operators repeated HolderCount; 3 active int64; 4 suspended int64; "
     "5 dormant int64"},
    {"velmora.console.v1.GetPackageUsageResponse", 4,
     "1 usageKnown bool; 2 asOf google.protobuf.Timestamp; 3 note string; "
     "4 packages repeated PackageHolders"},
    {"velmora.console.v1.ListChannelsRequest", 7,
     "1 carriageClass CarriageClass; 2 bundleId string; 3 status ChannelStatus; "
     "4 unbundledOnly bool; 5 text string; 6 pageSize int32; 7 pageToken string"},
    {"velmora.console.v1.ListChannelsResponse", 3,
     "1 channels repeated Channel; 2 total int32; 3 nextPageToken string"},
    {"velmora.console.v1.GetChannelRequest", 1, "1 id string"},
    {"velmora.console.v1.UpdateChannelProfileRequest", 3,
     "1 id string; 2 expectedVersion int64; 3 profile ChannelProfile"},
    {"velmora.console.v1.ListBundlesRequest", 0, ""},
    {"velmora.console.v1.ListBundlesResponse", 1, "1 bundles repeated Bundle"},
    {"velmora.console.v1.CreateBundleRequest", 1, "1 bundle Bundle"},
    {"velmora.console.v1.UpdateBundleRequest", 2, "1 bundle Bundle; 2 expectedVersion int64"},
    {"velmora.console.v1.DeleteBundleRequest", 2, "1 id string; 2 expectedVersion int64"},
    {"velmora.console.v1.DeleteBundleResponse", 0, ""},
    {"velmora.console.v1.AssignChannelRequest", 4,
     "1 channelId string; 2 bundleId string; 3 lcn int32; 4 expectedVersion int64"},
    {"velmora.console.v1.LcnAssignment", 3,
     "1 channelId string; 2 lcn int32; 3 expectedVersion int64"},
    {"velmora.console.v1.RenumberBundleRequest", 2,
     "1 bundleId string; 2 assignments repeated LcnAssignment"},
    {"velmora.console.v1.RenumberBundleResponse", 1, "1 channels repeated Channel"},
    {"velmora.console.v1.MoveBundleRangeRequest", 6,
     "1 bundleId string; 2 newStart int32; 3 newEnd int32; 4 moveChannels bool; "
     "5 expectedBundleVersion int64; 6 expectedChannels repeated LcnAssignment"},
    {"velmora.console.v1.MoveBundleRangeResponse", 2,
     "1 bundle Bundle; 2 channels repeated Channel"},
    {"velmora.console.v1.ListPackagesRequest", 0, ""},
    {"velmora.console.v1.ListPackagesResponse", 1, "1 packages repeated PackageTemplate"},
    {"velmora.console.v1.CreatePackageRequest", 1, "1 package PackageTemplate"},
    {"velmora.console.v1.UpdatePackageRequest", 2,
     "1 package PackageTemplate; 2 expectedVersion int64"},
    {"velmora.console.v1.DeletePackageRequest", 2, "1 id string; 2 expectedVersion int64"},
    {"velmora.console.v1.DeletePackageResponse", 0, ""},
    {"velmora.console.v1.UploadLogoHeader", 4,
     "1 channelId string; 2 variant LogoVariant; 3 mimeType string; 4 expectedChannelVersion int64"},
    {"velmora.console.v1.UploadLogoRequest", 2,
     "1 header UploadLogoHeader oneof content; 2 chunk bytes oneof content"},
    {"velmora.console.v1.UploadLogoResponse", 4,
     "1 assetId string; 2 sha256 string; 3 sizeBytes int64; 4 channel Channel"},
    {"velmora.console.v1.GetAssetRequest", 1, "1 assetId string"},
    {"velmora.console.v1.AssetInfo", 3, "1 assetId string; 2 mimeType string; 3 sizeBytes int64"},
    {"velmora.console.v1.GetAssetResponse", 2,
     "1 info AssetInfo oneof content; 2 chunk bytes oneof content"},
    {"velmora.console.v1.Finding", 7,
     "1 severity Severity; 2 code string; 3 objectType string; 4 objectId string; "
     "5 message string; 6 catalogSource string; 7 ackId string"},
    {"velmora.console.v1.ValidateRequest", 0, ""},
    {"velmora.console.v1.ValidateResponse", 4,
     "1 ok bool; 2 errorCount int32; 3 warningCount int32; 4 findings repeated Finding"},
    {"velmora.console.v1.FieldChange", 3, "1 field string; 2 before string; 3 after string"},
    {"velmora.console.v1.ObjectChange", 4,
     "1 objectType string; 2 objectId string; 3 kind ChangeKind; 4 fields repeated FieldChange"},
    {"velmora.console.v1.DiffRequest", 0, ""},
    {"velmora.console.v1.DiffResponse", 5,
     "1 changes repeated ObjectChange; 2 baselineAt google.protobuf.Timestamp; "
     "3 accessChanges repeated AccessChange; 4 impact Impact; 5 diffHash string"},
    {"velmora.console.v1.AccessChange", 4,
     "1 code string; 2 objectType string; 3 objectId string; 4 message string"},
    {"velmora.console.v1.PackageImpact", 11,
     "1 packageId string; 2 label string; 3 channelsGained repeated string; "
     "4 channelsLost repeated string; 5 holders repeated HolderCount; 6 holdersActive int64; "
     "7 holdersSuspended int64; 8 holdersDormant int64; 9 hasPrice bool; "
     "10 suggestedPriceCentavos int64; 11 revenueAtRiskCentavos int64"},
    {"velmora.console.v1.Impact", 4,
     "1 usageKnown bool; 2 usageAsOf google.protobuf.Timestamp; 3 usageNote string; "
     "4 packages repeated PackageImpact"},
    {"velmora.console.v1.ExportRequest", 3,
     "1 note string; 2 acknowledgedWarningIds repeated string; 3 expectedDiffHash string"},
    {"velmora.console.v1.Export", 8,
     "1 id string; 2 createdAt google.protobuf.Timestamp; 3 createdBy string; 4 path string; "
     "5 note string; 6 channelCount int32; 7 bundleCount int32; 8 packageCount int32"},
    {"velmora.console.v1.ExportResponse", 2, "1 export Export; 2 findings repeated Finding"},
    {"velmora.console.v1.ListExportsRequest", 0, ""},
    {"velmora.console.v1.ListExportsResponse", 1, "1 exports repeated Export"},
    {"velmora.console.v1.PendingExport", 14,
     "1 id string; 2 diffHash string; 3 requestedBy string; "
     "4 requestedAt google.protobuf.Timestamp; 5 impact Impact; "
     "6 accessChanges repeated AccessChange; 7 state ExportRequestState; 8 note string; "
     "9 acknowledgedWarningIds repeated string; 10 decidedBy string; "
     "11 decidedAt google.protobuf.Timestamp; 12 decisionReason string; 13 exportId string; "
     "14 excludedApprovers repeated string"},
    {"velmora.console.v1.RequestExportRequest", 3,
     "1 expectedDiffHash string; 2 acknowledgedWarningIds repeated string; 3 note string"},
    {"velmora.console.v1.ListExportRequestsRequest", 0, ""},
    {"velmora.console.v1.ListExportRequestsResponse", 1, "1 requests repeated PendingExport"},
    {"velmora.console.v1.ApproveExportRequestRequest", 2, "1 id string; 2 expectedDiffHash string"},
    {"velmora.console.v1.RejectExportRequestRequest", 2, "1 id string; 2 reason string"},
    {"velmora.console.v1.CancelExportRequestRequest", 1, "1 id string"},
    {"velmora.console.v1.User", 10,
     "1 username string; 2 roles repeated Role; 3 disabled bool; 4 totpEnabled bool; "
     "5 createdAt google.protobuf.Timestamp; 6 lastLoginAt google.protobuf.Timestamp; "
     "7 source string; 8 localLoginOff bool; 9 identityLinked bool; 10 displayName string"},
    {"velmora.console.v1.LoginRequest", 3, "1 username string; 2 password string; 3 totp string"},
    {"velmora.console.v1.LoginResponse", 3,
     "1 token string; 2 idleTimeoutSeconds int64; 3 user User"},
    {"velmora.console.v1.LogoutRequest", 0, ""},
    {"velmora.console.v1.LogoutResponse", 0, ""},
    {"velmora.console.v1.WhoAmIRequest", 0, ""},
    {"velmora.console.v1.WhoAmIResponse", 1, "1 user User"},
    {"velmora.console.v1.ChangePasswordRequest", 2, "1 oldPassword string; 2 newPassword string"},
    {"velmora.console.v1.ChangePasswordResponse", 0, ""},
    {"velmora.console.v1.AuditEntry", 8,
     "1 seq int64; 2 time google.protobuf.Timestamp; 3 user string; 4 action string; "
     "5 objectType string; 6 objectId string; 7 beforeJson string; 8 afterJson string"},
    {"velmora.console.v1.ListAuditRequest", 5,
     "1 pageSize int32; 2 pageToken string; 3 user string; 4 objectType string; 5 objectId string"},
    {"velmora.console.v1.ListAuditResponse", 2,
     "1 entries repeated AuditEntry; 2 nextPageToken string"},
    {"velmora.console.v1.ListUsersRequest", 0, ""},
    {"velmora.console.v1.ListUsersResponse", 1, "1 users repeated User"},
    {"velmora.console.v1.CreateUserRequest", 4,
     "1 username string; 2 roles repeated Role; 3 password string; 4 enableTotp bool"},
    {"velmora.console.v1.CreateUserResponse", 3,
     "1 user User; 2 generatedPassword string; 3 totpProvisioningUri string"},
    {"velmora.console.v1.SetRolesRequest", 2, "1 username string; 2 roles repeated Role"},
    {"velmora.console.v1.ResetPasswordRequest", 2, "1 username string; 2 password string"},
    {"velmora.console.v1.ResetPasswordResponse", 1, "1 generatedPassword string"},
    {"velmora.console.v1.DisableRequest", 1, "1 username string"},
    {"velmora.console.v1.EnableRequest", 1, "1 username string"},
    {"velmora.console.v1.WatchRequest", 1, "1 objectTypes repeated string"},
    {"velmora.console.v1.ChangeEvent", 6,
     "1 kind ChangeEventKind; 2 objectType string; 3 objectId string; 4 version int64; "
     "5 user string; 6 time google.protobuf.Timestamp"},
    {"velmora.identity.v1.LinkedAccount", 6,
     "1 store LinkedStore; 2 externalId string; 3 operatorId string; 4 note string; "
     "5 addedBy string; 6 addedAt google.protobuf.Timestamp"},
    {"velmora.identity.v1.Person", 17,
     "1 id string; 2 username string; 3 displayName string; 4 state PersonState; "
     "5 mustChangePassword bool; 6 secondFactorEnrolled bool; 7 createdBy string; "
     "8 createdAt google.protobuf.Timestamp; 9 lastSignInAt google.protobuf.Timestamp; "
     "10 stateChangedAt google.protobuf.Timestamp; 11 stateChangedBy string; "
     "12 stateReason string; 13 version int64; 14 lockedUntil google.protobuf.Timestamp; "
     "15 linkedAccounts repeated LinkedAccount; 16 operatorId string; 17 note string"},
    {"velmora.identity.v1.LoginRequest", 3, "1 username string; 2 password string; 3 totp string"},
    {"velmora.identity.v1.LoginResponse", 6,
     "1 token string; 2 idleTimeoutSeconds int64; 3 absoluteExpiresAt google.protobuf.Timestamp; "
     "4 mustChangePassword bool; 5 needsEnrolment bool; 6 person Person"},
    {"velmora.identity.v1.LogoutRequest", 0, ""},
    {"velmora.identity.v1.LogoutResponse", 0, ""},
};

// One row per enumeration: its full name and every value as valuesOf renders it.
struct EnumRow {
    const char* fullName;
    // valuesOf walks values in declaration order, so a row matches only if the schema also
    // declares its values in number order.
    const char* values; // "number NAME" in number order
};

// Every enumeration starts at 0 with an _UNSPECIFIED name and runs without gaps.
// EveryEnumerationHasExactlyItsValues relies on this when it expects value_count() itself to be an
// unused number.
const EnumRow enumRows[] = {
    {"velmora.console.v1.Role",
     "0 ROLE_UNSPECIFIED; 1 ROLE_OWNER; 2 ROLE_CATALOGUE; 3 ROLE_COMMERCIAL; 4 ROLE_ENGINEER; "
     "5 ROLE_VIEWER; 6 ROLE_SCHEDULER; 7 ROLE_TENANT_VIEWER; 8 ROLE_TENANT_ENGINEER; "
     "9 ROLE_TENANT_OWNER"},
    {"velmora.console.v1.CarriageClass",
     "0 CARRIAGE_CLASS_UNSPECIFIED; 1 CARRIAGE_CLASS_MUST_CARRY; 2 CARRIAGE_CLASS_FREE; "
     "3 CARRIAGE_CLASS_PAY"},
    {"velmora.console.v1.ChannelStatus",
     "0 CHANNEL_STATUS_UNSPECIFIED; 1 CHANNEL_STATUS_REQUESTED; 2 CHANNEL_STATUS_ON_AIR; "
     "3 CHANNEL_STATUS_SUSPENDED; 4 CHANNEL_STATUS_RETIRED"},
    {"velmora.console.v1.FeeModel",
     "0 FEE_MODEL_UNSPECIFIED; 1 FEE_MODEL_PER_SUBSCRIBER; 2 FEE_MODEL_MINIMUM_GUARANTEE; "
     "3 FEE_MODEL_FLAT"},
    {"velmora.console.v1.SourceDefinition",
     "0 SOURCE_DEFINITION_UNSPECIFIED; 1 SOURCE_DEFINITION_SD; 2 SOURCE_DEFINITION_HD"},
    {"velmora.console.v1.LogoVariant",
     "0 LOGO_VARIANT_UNSPECIFIED; 1 LOGO_VARIANT_COLOUR; 2 LOGO_VARIANT_WHITE; 3 LOGO_VARIANT_DARK"},
    {"velmora.console.v1.BundleKind",
     "0 BUNDLE_KIND_UNSPECIFIED; 1 BUNDLE_KIND_BASE; 2 BUNDLE_KIND_ADDON; 3 BUNDLE_KIND_FILMS"},
    {"velmora.console.v1.PackageKind",
     "0 PACKAGE_KIND_UNSPECIFIED; 1 PACKAGE_KIND_BASE; 2 PACKAGE_KIND_ADDON"},
    {"velmora.console.v1.Severity",
     "0 SEVERITY_UNSPECIFIED; 1 SEVERITY_ERROR; 2 SEVERITY_WARNING"},
    {"velmora.console.v1.ChangeKind",
     "0 CHANGE_KIND_UNSPECIFIED; 1 CHANGE_KIND_ADDED; 2 CHANGE_KIND_CHANGED; 3 CHANGE_KIND_REMOVED"},
    {"velmora.console.v1.ExportRequestState",
     "0 EXPORT_REQUEST_STATE_UNSPECIFIED; 1 EXPORT_REQUEST_STATE_PENDING; "
     "2 EXPORT_REQUEST_STATE_APPROVED; 3 EXPORT_REQUEST_STATE_REJECTED; "
     "4 EXPORT_REQUEST_STATE_CANCELLED; 5 EXPORT_REQUEST_STATE_STALE"},
    {"velmora.console.v1.ChangeEventKind",
     "0 CHANGE_EVENT_KIND_UNSPECIFIED; 1 CHANGE_EVENT_KIND_READY; 2 CHANGE_EVENT_KIND_HEARTBEAT; "
     "3 CHANGE_EVENT_KIND_CREATED; 4 CHANGE_EVENT_KIND_UPDATED; 5 CHANGE_EVENT_KIND_DELETED"},
    {"velmora.identity.v1.LinkedStore",
     "0 LINKED_STORE_UNSPECIFIED; 1 LINKED_STORE_CONSOLE; 2 LINKED_STORE_ACTIVATION; "
     "3 LINKED_STORE_STATUS_BOARD; 4 LINKED_STORE_OTHER"},
    {"velmora.identity.v1.PersonState",
     "0 PERSON_STATE_UNSPECIFIED; 1 PERSON_STATE_ACTIVE; 2 PERSON_STATE_DISABLED; "
     "3 PERSON_STATE_OFFBOARDED"},
};

// One row per remote procedure. request and reply are short names, resolved in the package of the
// file that declares the service.
struct MethodRow {
    const char* path;
    const char* request;
    const char* reply;
    // True when the caller sends a stream of request messages.
    bool clientStreaming;
    // True when the server answers with a stream of replies.
    bool serverStreaming;
};

// Three procedures stream. UploadLogo streams from the client, while GetAsset and Watch stream
// from the server. Both packages have an AuthService with Login and Logout, and only the full path
// tells them apart. Several replies are plain entity messages such as Channel, Bundle, User or
// PendingExport rather than a dedicated response type.
const MethodRow methodRows[] = {
    {"/velmora.console.v1.AuthService/Login", "LoginRequest", "LoginResponse", false, false},
    {"/velmora.console.v1.AuthService/Logout", "LogoutRequest", "LogoutResponse", false, false},
    {"/velmora.console.v1.AuthService/WhoAmI", "WhoAmIRequest", "WhoAmIResponse", false, false},
    {"/velmora.console.v1.AuthService/ChangePassword", "ChangePasswordRequest",
     "ChangePasswordResponse", false, false},
    {"/velmora.console.v1.CatalogService/ListChannels", "ListChannelsRequest",
     "ListChannelsResponse", false, false},
    {"/velmora.console.v1.CatalogService/GetChannel", "GetChannelRequest", "Channel", false, false},
    {"/velmora.console.v1.CatalogService/UpdateChannelProfile", "UpdateChannelProfileRequest",
     "Channel", false, false},
    {"/velmora.console.v1.CatalogService/ListBundles", "ListBundlesRequest", "ListBundlesResponse",
     false, false},
    {"/velmora.console.v1.CatalogService/CreateBundle", "CreateBundleRequest", "Bundle", false,
     false},
    {"/velmora.console.v1.CatalogService/UpdateBundle", "UpdateBundleRequest", "Bundle", false,
     false},
    {"/velmora.console.v1.CatalogService/DeleteBundle", "DeleteBundleRequest",
     "DeleteBundleResponse", false, false},
    {"/velmora.console.v1.CatalogService/AssignChannel", "AssignChannelRequest", "Channel", false,
     false},
    {"/velmora.console.v1.CatalogService/RenumberBundle", "RenumberBundleRequest",
     "RenumberBundleResponse", false, false},
    {"/velmora.console.v1.CatalogService/MoveBundleRange", "MoveBundleRangeRequest",
     "MoveBundleRangeResponse", false, false},
    {"/velmora.console.v1.CatalogService/ListPackages", "ListPackagesRequest",
     "ListPackagesResponse", false, false},
    {"/velmora.console.v1.CatalogService/CreatePackage", "CreatePackageRequest", "PackageTemplate",
     false, false},
    {"/velmora.console.v1.CatalogService/UpdatePackage", "UpdatePackageRequest", "PackageTemplate",
     false, false},
    {"/velmora.console.v1.CatalogService/DeletePackage", "DeletePackageRequest",
     "DeletePackageResponse", false, false},
    {"/velmora.console.v1.CatalogService/GetPackageUsage", "GetPackageUsageRequest",
     "GetPackageUsageResponse", false, false},
    {"/velmora.console.v1.AssetService/UploadLogo", "UploadLogoRequest", "UploadLogoResponse",
     true, false},
    {"/velmora.console.v1.AssetService/GetAsset", "GetAssetRequest", "GetAssetResponse", false,
     true},
    {"/velmora.console.v1.PublishService/Validate", "ValidateRequest", "ValidateResponse", false,
     false},
    {"/velmora.console.v1.PublishService/Diff", "DiffRequest", "DiffResponse", false, false},
    {"/velmora.console.v1.PublishService/Export", "ExportRequest", "ExportResponse", false, false},
    {"/velmora.console.v1.PublishService/ListExports", "ListExportsRequest", "ListExportsResponse",
     false, false},
    {"/velmora.console.v1.PublishService/RequestExport", "RequestExportRequest", "PendingExport",
     false, false},
    {"/velmora.console.v1.PublishService/ListExportRequests", "ListExportRequestsRequest",
     "ListExportRequestsResponse", false, false},
    {"/velmora.console.v1.PublishService/ApproveExportRequest", "ApproveExportRequestRequest",
     "ExportResponse", false, false},
    {"/velmora.console.v1.PublishService/RejectExportRequest", "RejectExportRequestRequest",
     "PendingExport", false, false},
    {"/velmora.console.v1.PublishService/CancelExportRequest", "CancelExportRequestRequest",
     "PendingExport", false, false},
    {"/velmora.console.v1.AuditService/ListAudit", "ListAuditRequest", "ListAuditResponse", false,
     false},
    {"/velmora.console.v1.UserService/ListUsers", "ListUsersRequest", "ListUsersResponse", false,
     false},
    {"/velmora.console.v1.UserService/CreateUser", "CreateUserRequest", "CreateUserResponse", false,
     false},
    {"/velmora.console.v1.UserService/SetRoles", "SetRolesRequest", "User", false, false},
    {"/velmora.console.v1.UserService/ResetPassword", "ResetPasswordRequest",
     "ResetPasswordResponse", false, false},
    {"/velmora.console.v1.UserService/Disable", "DisableRequest", "User", false, false},
    {"/velmora.console.v1.UserService/Enable", "EnableRequest", "User", false, false},
    {"/velmora.console.v1.WatchService/Watch", "WatchRequest", "ChangeEvent", false, true},
    {"/velmora.identity.v1.AuthService/Login", "LoginRequest", "LoginResponse", false, false},
    {"/velmora.identity.v1.AuthService/Logout", "LogoutRequest", "LogoutResponse", false, false},
};

// Every generated schema file linked into the program, by package.
std::vector<const FileDescriptor*> filesOfPackage(const std::string& package)
{
    // internal_generated_database() knows the name of every generated file compiled into the
    // binary, so the list does not depend on which message types happened to be touched first.
    std::vector<std::string> names;
    DescriptorPool::internal_generated_database()->FindAllFileNames(&names);
    std::vector<const FileDescriptor*> files;
    for (const auto& name : names) {
        // FindFileByName on the generated pool builds the descriptor on demand. A null result is
        // skipped rather than dereferenced.
        const FileDescriptor* file = DescriptorPool::generated_pool()->FindFileByName(name);
        if (file != nullptr && file->package() == package)
            files.push_back(file);
    }
    // Files of other packages, including google.protobuf ones, are left out.
    return files;
}

// Renders a field's type as the tables write it. Message and enum types in the field's own package
// lose the package prefix, and other types and scalars keep their full name or protobuf type name.
std::string typeName(const FieldDescriptor* field)
{
    const std::string& package = field->containing_type()->file()->package();
    // The check uses the package of the file that declares the type. substr(package.size() + 1)
    // drops the package and its dot, e.g. velmora.console.v1.LocalisedText becomes LocalisedText.
    auto shortIfLocal = [&](const std::string& fullName, const FileDescriptor* file) {
        return file->package() == package ? fullName.substr(package.size() + 1) : fullName;
    };
    switch (field->type()) {
    case FieldDescriptor::TYPE_MESSAGE:
        return shortIfLocal(field->message_type()->full_name(), field->message_type()->file());
    case FieldDescriptor::TYPE_ENUM:
        return shortIfLocal(field->enum_type()->full_name(), field->enum_type()->file());
    default:
        // For scalars type_name() gives protobuf's lower-case type names such as string, int64,
        // bool or bytes, as used in the tables.
        return field->type_name();
    }
}

// Produces the exact string a MessageRow stores, walking fields in declaration order.
std::string fieldsOf(const Descriptor* message)
{
    std::string text;
    for (int i = 0; i < message->field_count(); ++i) {
        const FieldDescriptor* field = message->field(i);
        if (i > 0)
            text += "; ";
        // json_name() gives the lowerCamelCase form protobuf derives from the field name, which is
        // the form the tables use, e.g. includePsgc.
        text += std::to_string(field->number()) + " " + field->json_name() + " ";
        if (field->is_repeated())
            text += "repeated ";
        text += typeName(field);
        // real_containing_oneof() ignores the synthetic oneof protobuf makes for a proto3 optional
        // field. Only real oneofs such as content get the suffix.
        if (field->real_containing_oneof() != nullptr)
            text += " oneof " + field->real_containing_oneof()->name();
    }
    return text;
}

// Produces the exact string an EnumRow stores: "number NAME" pairs in declaration order, joined by
// "; ".
std::string valuesOf(const EnumDescriptor* enumeration)
{
    std::string text;
    for (int i = 0; i < enumeration->value_count(); ++i) {
        if (i > 0)
            text += "; ";
        text += std::to_string(enumeration->value(i)->number()) + " " + enumeration->value(i)->name();
    }
    return text;
}

// Everything before the last dot, e.g. velmora.console.v1.User gives velmora.console.v1. A name
// without a dot comes back whole, since rfind returns npos.
std::string packageOf(const std::string& fullName)
{
    return fullName.substr(0, fullName.rfind('.'));
}

TEST(SchemaInventory, EveryMessageHasExactlyItsFields)
{
    for (const MessageRow& row : messageRows) {
        SCOPED_TRACE(row.fullName);
        // ASSERT_NE returns from the whole test, so the first missing message stops the checks of
        // all later rows.
        const Descriptor* message = DescriptorPool::generated_pool()->FindMessageTypeByName(row.fullName);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->field_count(), row.fieldCount);
        EXPECT_EQ(fieldsOf(message), row.fields);
        // No nested messages or enumerations are allowed. The package test only walks top-level
        // types, so a nested type would otherwise escape both tests.
        EXPECT_EQ(message->nested_type_count(), 0);
        EXPECT_EQ(message->enum_type_count(), 0);
    }
}

// Compares sets both ways, so a type missing from the schema and a type missing from the tables
// both fail.
TEST(SchemaInventory, PackagesHoldNoOtherMessagesOrEnumerations)
{
    // Each const char* package name is copied into a std::string so it can be compared with
    // packageOf results and descriptor package names.
    for (const std::string package : {consolePackage, identityPackage}) {
        SCOPED_TRACE(package);
        std::set<std::string> expectedMessages, expectedEnums, messages, enums;
        for (const MessageRow& row : messageRows) {
            if (packageOf(row.fullName) == package)
                expectedMessages.insert(row.fullName);
        }
        for (const EnumRow& row : enumRows) {
            if (packageOf(row.fullName) == package)
                expectedEnums.insert(row.fullName);
        }
        for (const FileDescriptor* file : filesOfPackage(package)) {
            for (int i = 0; i < file->message_type_count(); ++i)
                messages.insert(file->message_type(i)->full_name());
            for (int i = 0; i < file->enum_type_count(); ++i)
                enums.insert(file->enum_type(i)->full_name());
            // Both packages are proto3 and declare no extensions. This reports each failing file
            // by name.
            EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO3) << file->name();
            EXPECT_EQ(file->extension_count(), 0) << file->name();
        }
        // Set equality fails on any extra or missing message, and the failure message lists both
        // sets.
        EXPECT_EQ(messages, expectedMessages);
        EXPECT_EQ(enums, expectedEnums);
    }
    // Counted in the protocol: 87 console and 6 identity messages, 12 and 2
    // enumerations.
    EXPECT_EQ(std::size(messageRows), 87u + 6u);
    // The counts also catch a duplicated row, which the sets would silently collapse.
    EXPECT_EQ(std::size(enumRows), 12u + 2u);
}

TEST(SchemaInventory, EveryEnumerationHasExactlyItsValues)
{
    for (const EnumRow& row : enumRows) {
        SCOPED_TRACE(row.fullName);
        const EnumDescriptor* enumeration =
            DescriptorPool::generated_pool()->FindEnumTypeByName(row.fullName);
        ASSERT_NE(enumeration, nullptr);
        EXPECT_EQ(valuesOf(enumeration), row.values);
        // No aliases are allowed, so each number has exactly one name and each name one number.
        EXPECT_FALSE(enumeration->options().allow_alias());
        // Values run from 0 to value_count() - 1, so the number value_count() must be unlisted.
        // For Role, 10 values means 10 has no name, which is the Role 10 that OpenEnums expects to
        // be unlisted.
        EXPECT_EQ(enumeration->FindValueByNumber(enumeration->value_count()), nullptr);
    }
}

// The roles field is number 2 in all three messages and must use packed encoding, which the
// round-trip in OpenEnums expects on output.
TEST(SchemaInventory, RoleListsArePacked)
{
    for (const char* name : {"velmora.console.v1.User", "velmora.console.v1.CreateUserRequest",
                             "velmora.console.v1.SetRolesRequest"}) {
        const Descriptor* message = DescriptorPool::generated_pool()->FindMessageTypeByName(name);
        ASSERT_NE(message, nullptr) << name;
        const FieldDescriptor* roles = message->FindFieldByNumber(2);
        ASSERT_NE(roles, nullptr) << name;
        // In proto3 a repeated enum field is packed unless the schema turns packing off.
        EXPECT_TRUE(roles->is_packed()) << name;
        // Compared by pointer, which works because both descriptors come from the one generated
        // pool.
        EXPECT_EQ(roles->enum_type(), cv1::Role_descriptor()) << name;
    }
}

TEST(SchemaInventory, EveryRemoteProcedureHasItsPathTypesAndStreamingKind)
{
    // Keyed by the remote procedure path "/<package>.<Service>/<Method>", which keeps the two
    // AuthService Login methods apart.
    std::map<std::string, const google::protobuf::MethodDescriptor*> methods;
    for (const std::string package : {consolePackage, identityPackage}) {
        for (const FileDescriptor* file : filesOfPackage(package)) {
            for (int s = 0; s < file->service_count(); ++s) {
                const auto* service = file->service(s);
                for (int m = 0; m < service->method_count(); ++m) {
                    const auto* method = service->method(m);
                    // Methods are gathered from every generated file of both packages, so
                    // procedures absent from the table are still seen.
                    methods["/" + service->full_name() + "/" + method->name()] = method;
                }
            }
        }
    }
    std::set<std::string> expectedPaths, paths;
    for (const auto& entry : methods)
        paths.insert(entry.first);
    for (const MethodRow& row : methodRows) {
        SCOPED_TRACE(row.path);
        expectedPaths.insert(row.path);
        const auto found = methods.find(row.path);
        ASSERT_NE(found, methods.end());
        const auto* method = found->second;
        // Short request and reply names resolve in the service's own package. For example, the
        // identity Login must take velmora.identity.v1.LoginRequest and not the console message of
        // the same short name.
        const std::string package = method->service()->file()->package();
        EXPECT_EQ(method->input_type()->full_name(), package + "." + row.request);
        EXPECT_EQ(method->output_type()->full_name(), package + "." + row.reply);
        EXPECT_EQ(method->client_streaming(), row.clientStreaming);
        EXPECT_EQ(method->server_streaming(), row.serverStreaming);
    }
    // Catches procedures present in the schema but missing from the table, which the per-row
    // lookups above cannot see.
    EXPECT_EQ(paths, expectedPaths);
    // The count catches duplicate rows, which the path set would collapse into one.
    EXPECT_EQ(std::size(methodRows), 38u + 2u);
}

} // namespace
