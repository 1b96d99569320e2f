// Every console operation end to end: the request it sends, the procedure
// it calls and the result it gives.

#include "ConsoleApiFixture.h"

#include <google/protobuf/descriptor.h>

#include <set>

namespace quillane {
namespace {

using test::await;
using test::RecordedCall;
using test::ScriptedReply;
namespace methods = rpc::console;

// Builds a channel reply whose display name comes from its id ("Name of c1"). A case can then
// serialize it as the server's answer and check the id or version that the client hands back.
cv1::Channel channel(const std::string& id, qint64 version)
{
    cv1::Channel result;
    result.set_id(id);
    result.set_version(version);
    result.mutable_profile()->set_display_name("Name of " + id);
    return result;
}

// The label is "Label " plus the id. The createBundle case passes bundle("", 0), so the label it
// sends is exactly "Label ", which is the check at its request side.
cv1::Bundle bundle(const std::string& id, qint64 version)
{
    cv1::Bundle result;
    result.set_id(id);
    result.set_version(version);
    result.set_label("Label " + id);
    return result;
}

// Sets only id and version. The package cases check those two, or only that a package was present
// in the request.
cv1::PackageTemplate package(const std::string& id, qint64 version)
{
    cv1::PackageTemplate result;
    result.set_id(id);
    result.set_version(version);
    return result;
}

// Every user built here carries the single role ROLE_ENGINEER besides its name. The user cases
// only read the username back.
cv1::User user(const std::string& name)
{
    cv1::User result;
    result.set_username(name);
    result.add_roles(cv1::ROLE_ENGINEER);
    return result;
}

// The note is "note " plus the id, so listExportRequests can check that "note r1" survives the
// round trip.
cv1::PendingExport pending(const std::string& id)
{
    cv1::PendingExport result;
    result.set_id(id);
    result.set_note("note " + id);
    return result;
}

// Default-constructs a message of type M, lets the lambda (usually a generic one taking auto&) set
// its fields, and returns its wire bytes. This is how a reply is stored raw in a case before the
// server sends it.
template <class M, class Fill>
std::string encoded(Fill fill)
{
    M message;
    fill(message);
    return message.SerializeAsString();
}

// One row of the operation table, run by the test below against the same client and server.
struct OperationCase {
    const char* name;
    // Procedure path: the server gets a scripted reply for it, and it must be the one method the
    // single recorded call reached.
    const char* path;
    // Raw serialized reply bytes that the server returns unchanged for this case's call.
    std::string reply;
    std::function<void(GrpcConsoleApi&)> call; // runs the operation and checks its result
    // Inspects the one call the server recorded, after call has finished, to check what the client
    // actually put on the wire.
    std::function<void(const RecordedCall&)> request;
};

// Builds one case per non-streamed console operation, each with its own path. The test clears
// recorded calls before each case, so the order of the rows does not matter.
std::vector<OperationCase> operationCases()
{
    std::vector<OperationCase> cases;
    cases.push_back({"login", methods::login.path,
                     encoded<cv1::LoginResponse>([](auto& r) {
                         r.set_token("console-token");
                         r.set_idle_timeout_seconds(900);
                         *r.mutable_user() = user("ana");
                     }),
                     [](GrpcConsoleApi& api) {
                         // The password holds a space, and the request check confirms it arrives
                         // unchanged rather than trimmed or split.
                         const cv1::LoginResponse reply = await(api.login("ana", "pa ss", "123456"));
                         EXPECT_EQ(reply.token(), "console-token");
                         EXPECT_EQ(reply.idle_timeout_seconds(), 900);
                         EXPECT_EQ(reply.user().username(), "ana");
                     },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::LoginRequest>();
                         EXPECT_EQ(r.username(), "ana");
                         EXPECT_EQ(r.password(), "pa ss");
                         EXPECT_EQ(r.totp(), "123456");
                     }});
    // Logout has nothing to send. The raw request bytes must be empty, meaning the client sets no
    // field in its request.
    cases.push_back({"logout", methods::logout.path, "", [](GrpcConsoleApi& api) { await(api.logout()); },
                     [](const RecordedCall& c) { EXPECT_EQ(c.requests.at(0), ""); }});
    cases.push_back({"whoAmI", methods::whoAmI.path,
                     encoded<cv1::WhoAmIResponse>([](auto& r) { *r.mutable_user() = user("ben"); }),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.whoAmI()).username(), "ben"); },
                     [](const RecordedCall& c) { EXPECT_EQ(c.requests.at(0), ""); }});
    cases.push_back({"changePassword", methods::changePassword.path, "",
                     [](GrpcConsoleApi& api) { await(api.changePassword("old pw", "new pw")); },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::ChangePasswordRequest>();
                         EXPECT_EQ(r.old_password(), "old pw");
                         EXPECT_EQ(r.new_password(), "new pw");
                     }});
    // The caller builds the whole ListChannelsRequest, and the client must pass its fields through
    // while returning total and the page token from the reply.
    cases.push_back({"listChannels", methods::listChannels.path,
                     encoded<cv1::ListChannelsResponse>([](auto& r) {
                         *r.add_channels() = channel("a", 1);
                         *r.add_channels() = channel("b", 2);
                         r.set_total(7);
                         r.set_next_page_token("p2");
                     }),
                     [](GrpcConsoleApi& api) {
                         cv1::ListChannelsRequest request;
                         request.set_text("news");
                         request.set_page_size(2);
                         request.set_carriage_class(cv1::CarriageClass(77)); // unlisted: passed through
                         const auto reply = await(api.listChannels(request));
                         // An ASSERT failure inside the lambda only returns from the lambda. It
                         // keeps channels(1) from being indexed, and the loop still runs the
                         // request check.
                         ASSERT_EQ(reply.channels_size(), 2);
                         EXPECT_EQ(reply.channels(1).id(), "b");
                         EXPECT_EQ(reply.total(), 7);
                         EXPECT_EQ(reply.next_page_token(), "p2");
                     },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::ListChannelsRequest>();
                         EXPECT_EQ(r.text(), "news");
                         EXPECT_EQ(r.page_size(), 2);
                         EXPECT_EQ(int(r.carriage_class()), 77);
                     }});
    // The reply's version 4 is what the client must return, which shows it parses the reply body
    // as a Channel.
    cases.push_back({"getChannel", methods::getChannel.path, channel("c1", 4).SerializeAsString(),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.getChannel("c1")).version(), 4); },
                     [](const RecordedCall& c) { EXPECT_EQ(c.request<cv1::GetChannelRequest>().id(), "c1"); }});
    // The request carries expected version 4 while the reply has version 5, so swapping the two
    // would fail one of the checks.
    cases.push_back({"updateChannelProfile", methods::updateChannelProfile.path, channel("c1", 5).SerializeAsString(),
                     [](GrpcConsoleApi& api) {
                         cv1::ChannelProfile profile;
                         profile.set_display_name("Canal Uno");
                         EXPECT_EQ(await(api.updateChannelProfile("c1", 4, profile)).version(), 5);
                     },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::UpdateChannelProfileRequest>();
                         EXPECT_EQ(r.id(), "c1");
                         EXPECT_EQ(r.expected_version(), 4);
                         EXPECT_EQ(r.profile().display_name(), "Canal Uno");
                     }});
    cases.push_back({"listBundles", methods::listBundles.path,
                     encoded<cv1::ListBundlesResponse>([](auto& r) {
                         *r.add_bundles() = bundle("b1", 1);
                         *r.add_bundles() = bundle("b2", 3);
                     }),
                     [](GrpcConsoleApi& api) {
                         const auto bundles = await(api.listBundles());
                         ASSERT_EQ(bundles.size(), 2u);
                         EXPECT_EQ(bundles[1].id(), "b2");
                         EXPECT_EQ(bundles[1].label(), "Label b2");
                     },
                     [](const RecordedCall& c) { EXPECT_EQ(c.requests.at(0), ""); }});
    // The client sends an empty id and must return "b9" from the reply, so the result cannot
    // simply echo the argument.
    cases.push_back({"createBundle", methods::createBundle.path, bundle("b9", 1).SerializeAsString(),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.createBundle(bundle("", 0))).id(), "b9"); },
                     [](const RecordedCall& c) {
                         EXPECT_EQ(c.request<cv1::CreateBundleRequest>().bundle().label(), "Label ");
                     }});
    // The expected version (7) is a separate argument from the bundle, and it must land in
    // expected_version. The reply's version 8 must come back.
    cases.push_back({"updateBundle", methods::updateBundle.path, bundle("b1", 8).SerializeAsString(),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.updateBundle(bundle("b1", 7), 7)).version(), 8); },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::UpdateBundleRequest>();
                         EXPECT_EQ(r.bundle().id(), "b1");
                         EXPECT_EQ(r.expected_version(), 7);
                     }});
    // Delete gives no result, so only the id and expected version in the request are checked.
    cases.push_back({"deleteBundle", methods::deleteBundle.path, "",
                     [](GrpcConsoleApi& api) { await(api.deleteBundle("b1", 8)); },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::DeleteBundleRequest>();
                         EXPECT_EQ(r.id(), "b1");
                         EXPECT_EQ(r.expected_version(), 8);
                     }});
    // The channel number 2147483647 is the largest signed 32-bit value. The request check shows it
    // reaches the server without being narrowed or wrapped.
    cases.push_back({"assignChannel", methods::assignChannel.path, channel("c1", 9).SerializeAsString(),
                     [](GrpcConsoleApi& api) {
                         EXPECT_EQ(await(api.assignChannel("c1", "b1", 2147483647, 8)).version(), 9);
                     },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::AssignChannelRequest>();
                         EXPECT_EQ(r.channel_id(), "c1");
                         EXPECT_EQ(r.bundle_id(), "b1");
                         EXPECT_EQ(r.lcn(), 2147483647);
                         EXPECT_EQ(r.expected_version(), 8);
                     }});
    // The assignments are passed as a vector and must arrive in order with their own fields. Only
    // the second one sets expected_version, and it must still be 2 on the wire.
    cases.push_back({"renumberBundle", methods::renumberBundle.path,
                     encoded<cv1::RenumberBundleResponse>([](auto& r) {
                         *r.add_channels() = channel("c1", 2);
                         *r.add_channels() = channel("c2", 3);
                     }),
                     [](GrpcConsoleApi& api) {
                         std::vector<cv1::LcnAssignment> assignments(2);
                         assignments[0].set_channel_id("c1");
                         assignments[0].set_lcn(101);
                         assignments[1].set_channel_id("c2");
                         assignments[1].set_lcn(102);
                         assignments[1].set_expected_version(2);
                         const auto channels = await(api.renumberBundle("b1", assignments));
                         ASSERT_EQ(channels.size(), 2u);
                         EXPECT_EQ(channels[1].id(), "c2");
                     },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::RenumberBundleRequest>();
                         EXPECT_EQ(r.bundle_id(), "b1");
                         ASSERT_EQ(r.assignments_size(), 2);
                         EXPECT_EQ(r.assignments(0).lcn(), 101);
                         EXPECT_EQ(r.assignments(1).expected_version(), 2);
                     }});
    // The reply holds both the moved bundle and the channels it touched, and the client returns
    // the whole reply.
    cases.push_back({"moveBundleRange", methods::moveBundleRange.path,
                     encoded<cv1::MoveBundleRangeResponse>([](auto& r) {
                         *r.mutable_bundle() = bundle("b1", 4);
                         *r.add_channels() = channel("c1", 3);
                     }),
                     [](GrpcConsoleApi& api) {
                         cv1::MoveBundleRangeRequest request;
                         request.set_bundle_id("b1");
                         request.set_new_start(200);
                         request.set_move_channels(true);
                         const auto reply = await(api.moveBundleRange(request));
                         EXPECT_EQ(reply.bundle().version(), 4);
                         EXPECT_EQ(reply.channels_size(), 1);
                     },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::MoveBundleRangeRequest>();
                         EXPECT_EQ(r.new_start(), 200);
                         EXPECT_TRUE(r.move_channels());
                     }});
    // at(0) throws std::out_of_range on an empty list, so an empty result fails the test instead
    // of reading out of bounds.
    cases.push_back({"listPackages", methods::listPackages.path,
                     encoded<cv1::ListPackagesResponse>([](auto& r) { *r.add_packages() = package("p1", 1); }),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.listPackages()).at(0).id(), "p1"); },
                     [](const RecordedCall& c) { EXPECT_EQ(c.requests.at(0), ""); }});
    // Only the presence of the package field is checked, since package("", 0) sets no id of its
    // own.
    cases.push_back({"createPackage", methods::createPackage.path, package("p2", 1).SerializeAsString(),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.createPackage(package("", 0))).id(), "p2"); },
                     [](const RecordedCall& c) { EXPECT_TRUE(c.request<cv1::CreatePackageRequest>().has_package()); }});
    cases.push_back({"updatePackage", methods::updatePackage.path, package("p2", 6).SerializeAsString(),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.updatePackage(package("p2", 5), 5)).version(), 6); },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::UpdatePackageRequest>();
                         EXPECT_EQ(r.package().id(), "p2");
                         EXPECT_EQ(r.expected_version(), 5);
                     }});
    cases.push_back({"deletePackage", methods::deletePackage.path, "",
                     [](GrpcConsoleApi& api) { await(api.deletePackage("p2", 6)); },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::DeletePackageRequest>();
                         EXPECT_EQ(r.id(), "p2");
                         EXPECT_EQ(r.expected_version(), 6);
                     }});
    // Takes no arguments. The reply flag and note must come back as they were sent.
    cases.push_back({"getPackageUsage", methods::getPackageUsage.path,
                     encoded<cv1::GetPackageUsageResponse>([](auto& r) {
                         r.set_usage_known(true);
                         r.set_note("as of today");
                     }),
                     [](GrpcConsoleApi& api) {
                         const auto reply = await(api.getPackageUsage());
                         EXPECT_TRUE(reply.usage_known());
                         EXPECT_EQ(reply.note(), "as of today");
                     },
                     [](const RecordedCall& c) { EXPECT_EQ(c.requests.at(0), ""); }});
    // The reply claims two errors but holds a single finding. The checks pass only if the client
    // returns the reply without recounting the findings.
    cases.push_back({"validate", methods::validate.path,
                     encoded<cv1::ValidateResponse>([](auto& r) {
                         r.set_error_count(2);
                         r.add_findings()->set_code("E1");
                     }),
                     [](GrpcConsoleApi& api) {
                         const auto reply = await(api.validate());
                         EXPECT_EQ(reply.error_count(), 2);
                         EXPECT_EQ(reply.findings(0).code(), "E1");
                     },
                     [](const RecordedCall& c) { EXPECT_EQ(c.requests.at(0), ""); }});
    cases.push_back({"diff", methods::diff.path,
                     encoded<cv1::DiffResponse>([](auto& r) { r.set_diff_hash("h1"); }),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.diff()).diff_hash(), "h1"); },
                     [](const RecordedCall& c) { EXPECT_EQ(c.requests.at(0), ""); }});
    // The procedure constant and the client method are both named export_ as they stand. The
    // reply's nested export carries the id checked here.
    cases.push_back({"export", methods::export_.path,
                     encoded<cv1::ExportResponse>([](auto& r) { r.mutable_export_()->set_id("e1"); }),
                     [](GrpcConsoleApi& api) {
                         // The acknowledged warning ids are a brace list. The request check reads
                         // index 1, so their order must be kept.
                         EXPECT_EQ(await(api.export_("weekly", {"w1", "w2"}, "h1")).export_().id(), "e1");
                     },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::ExportRequest>();
                         EXPECT_EQ(r.note(), "weekly");
                         ASSERT_EQ(r.acknowledged_warning_ids_size(), 2);
                         EXPECT_EQ(r.acknowledged_warning_ids(1), "w2");
                         EXPECT_EQ(r.expected_diff_hash(), "h1");
                     }});
    cases.push_back({"listExports", methods::listExports.path,
                     encoded<cv1::ListExportsResponse>([](auto& r) {
                         r.add_exports()->set_id("e1");
                         r.add_exports()->set_id("e2");
                     }),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.listExports()).at(1).id(), "e2"); },
                     [](const RecordedCall& c) { EXPECT_EQ(c.requests.at(0), ""); }});
    // The reply is a bare PendingExport, and the client returns it directly with the id "r1".
    cases.push_back({"requestExport", methods::requestExport.path, pending("r1").SerializeAsString(),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.requestExport("h2", {"w3"}, "please")).id(), "r1"); },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::RequestExportRequest>();
                         EXPECT_EQ(r.expected_diff_hash(), "h2");
                         EXPECT_EQ(r.acknowledged_warning_ids(0), "w3");
                         EXPECT_EQ(r.note(), "please");
                     }});
    // The client returns the list of pending exports, and the note set by pending() must come
    // back.
    cases.push_back({"listExportRequests", methods::listExportRequests.path,
                     encoded<cv1::ListExportRequestsResponse>([](auto& r) { *r.add_requests() = pending("r1"); }),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.listExportRequests()).at(0).note(), "note r1"); },
                     [](const RecordedCall& c) { EXPECT_EQ(c.requests.at(0), ""); }});
    // Approval answers with an ExportResponse like export_, and the client returns the nested
    // export's id "e3".
    cases.push_back({"approveExportRequest", methods::approveExportRequest.path,
                     encoded<cv1::ExportResponse>([](auto& r) { r.mutable_export_()->set_id("e3"); }),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.approveExportRequest("r1", "h2")).export_().id(), "e3"); },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::ApproveExportRequestRequest>();
                         EXPECT_EQ(r.id(), "r1");
                         EXPECT_EQ(r.expected_diff_hash(), "h2");
                     }});
    // The reason text must reach the server. The reply is the pending export, returned as is.
    cases.push_back({"rejectExportRequest", methods::rejectExportRequest.path, pending("r1").SerializeAsString(),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.rejectExportRequest("r1", "too early")).id(), "r1"); },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::RejectExportRequestRequest>();
                         EXPECT_EQ(r.id(), "r1");
                         EXPECT_EQ(r.reason(), "too early");
                     }});
    // Only the id is sent, and the pending export from the reply is returned.
    cases.push_back({"cancelExportRequest", methods::cancelExportRequest.path, pending("r1").SerializeAsString(),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.cancelExportRequest("r1")).id(), "r1"); },
                     [](const RecordedCall& c) { EXPECT_EQ(c.request<cv1::CancelExportRequestRequest>().id(), "r1"); }});
    // add_entries() appends one entry with no fields set. The client must still report one entry
    // next to the page token "n2".
    cases.push_back({"listAudit", methods::listAudit.path,
                     encoded<cv1::ListAuditResponse>([](auto& r) {
                         r.add_entries();
                         r.set_next_page_token("n2");
                     }),
                     [](GrpcConsoleApi& api) {
                         // A caller-built filter request, like listChannels: page size and user
                         // must reach the server untouched.
                         cv1::ListAuditRequest request;
                         request.set_page_size(50);
                         request.set_user("ana");
                         const auto reply = await(api.listAudit(request));
                         EXPECT_EQ(reply.entries_size(), 1);
                         EXPECT_EQ(reply.next_page_token(), "n2");
                     },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::ListAuditRequest>();
                         EXPECT_EQ(r.page_size(), 50);
                         EXPECT_EQ(r.user(), "ana");
                     }});
    // The client returns the users from the reply as a list, read here with at(0).
    cases.push_back({"listUsers", methods::listUsers.path,
                     encoded<cv1::ListUsersResponse>([](auto& r) { *r.add_users() = user("ana"); }),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.listUsers()).at(0).username(), "ana"); },
                     [](const RecordedCall& c) { EXPECT_EQ(c.requests.at(0), ""); }});
    // The reply carries both the new user and a generated password, and both must come back to the
    // caller.
    cases.push_back({"createUser", methods::createUser.path,
                     encoded<cv1::CreateUserResponse>([](auto& r) {
                         *r.mutable_user() = user("cy");
                         r.set_generated_password("generated");
                     }),
                     [](GrpcConsoleApi& api) {
                         cv1::CreateUserRequest request;
                         request.set_username("cy");
                         request.add_roles(cv1::ROLE_VIEWER);
                         request.set_enable_totp(true);
                         const auto reply = await(api.createUser(request));
                         EXPECT_EQ(reply.user().username(), "cy");
                         EXPECT_EQ(reply.generated_password(), "generated");
                     },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::CreateUserRequest>();
                         EXPECT_EQ(r.username(), "cy");
                         EXPECT_TRUE(r.enable_totp());
                     }});
    // The second role is cast from 42. The request check reads it back as the integer 42, so the
    // client must keep it rather than drop or remap it.
    cases.push_back({"setRoles", methods::setRoles.path, user("cy").SerializeAsString(),
                     [](GrpcConsoleApi& api) {
                         EXPECT_EQ(await(api.setRoles("cy", {cv1::ROLE_OWNER, cv1::Role(42)})).username(), "cy");
                     },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::SetRolesRequest>();
                         EXPECT_EQ(r.username(), "cy");
                         ASSERT_EQ(r.roles_size(), 2);
                         EXPECT_EQ(r.roles(0), cv1::ROLE_OWNER);
                         EXPECT_EQ(int(r.roles(1)), 42);
                     }});
    // The client returns only the generated password string. The request check requires an empty
    // password field, so the client sends none of its own.
    cases.push_back({"resetPassword", methods::resetPassword.path,
                     encoded<cv1::ResetPasswordResponse>([](auto& r) { r.set_generated_password("fresh"); }),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.resetPassword("cy")), "fresh"); },
                     [](const RecordedCall& c) {
                         const auto r = c.request<cv1::ResetPasswordRequest>();
                         EXPECT_EQ(r.username(), "cy");
                         EXPECT_EQ(r.password(), "");
                     }});
    // This procedure constant is methods::disable, and enable below is methods::enable, not named
    // after the client methods.
    cases.push_back({"disableUser", methods::disable.path, user("cy").SerializeAsString(),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.disableUser("cy")).username(), "cy"); },
                     [](const RecordedCall& c) { EXPECT_EQ(c.request<cv1::DisableRequest>().username(), "cy"); }});
    cases.push_back({"enableUser", methods::enable.path, user("cy").SerializeAsString(),
                     [](GrpcConsoleApi& api) { EXPECT_EQ(await(api.enableUser("cy")).username(), "cy"); },
                     [](const RecordedCall& c) { EXPECT_EQ(c.request<cv1::EnableRequest>().username(), "cy"); }});
    return cases;
}

// Lets TEST_F use the fixture's server, api and expired counter.
class Operations : public test::ConsoleApiFixture {};

TEST_F(Operations, EachSendsItsRequestToItsProcedureAndGivesItsResult)
{
    // Set once before the loop, so every case's call must carry this bearer header, which is
    // checked at 445.
    api->setToken("session-token");
    std::set<std::string> paths;
    // operationCases() builds a new vector, and the range loop keeps that temporary alive for the
    // whole loop.
    for (const OperationCase& c : operationCases()) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's call, so calls() below shows only this case's traffic.
        server.clearCalls();
        server.reply(c.path, ScriptedReply::withRaw(c.reply));
        c.call(*api);
        const std::vector<RecordedCall> calls = server.calls();
        // Exactly one call per operation: a retry or a second procedure would fail here.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, c.path);
        EXPECT_EQ(calls[0].value("authorization"), "Bearer session-token");
        // The request checks read requests.at(0), so the call must carry exactly one request
        // message.
        ASSERT_EQ(calls[0].requests.size(), 1u);
        c.request(calls[0]);
        // A set of paths counts distinct procedures, so a path used by two cases would leave the
        // count below the expected value.
        paths.insert(c.path);
    }
    // All 36 but the streamed ones (uploadLogo, getAsset, watch: StreamsTest).
    EXPECT_EQ(paths.size(), 35u);
    // None of the scripted calls may have triggered the callback passed to the client.
    EXPECT_EQ(expired, 0);
}

// Every procedure the client calls exists in the schema with the same
// request, reply and streaming kind.
TEST(RpcMethods, MatchTheSchema)
{
    // Looks methods up in the pool holding the descriptors of the generated message and service
    // types linked into the test.
    const auto* pool = google::protobuf::DescriptorPool::generated_pool();
    // Both the console and the identity method lists are checked against the same pool.
    std::vector<rpc::MethodInfo> all = rpc::console::all();
    for (const rpc::MethodInfo& info : rpc::identity::all())
        all.push_back(info);
    std::set<std::string> paths;
    for (const rpc::MethodInfo& info : all) {
        SCOPED_TRACE(info.path);
        const std::string path = info.path;
        ASSERT_EQ(path[0], '/');
        // Splits a path such as "/a.b.S/M" at its last slash: slash is 6, the service name is
        // substr(1, 5) = "a.b.S" and the method name is substr(7) = "M".
        const size_t slash = path.rfind('/');
        const auto* service = pool->FindServiceByName(path.substr(1, slash - 1));
        ASSERT_NE(service, nullptr);
        const auto* method = service->FindMethodByName(path.substr(slash + 1));
        ASSERT_NE(method, nullptr);
        // The listed request and reply types must be the schema's own input and output types for
        // that method.
        EXPECT_EQ(method->input_type(), info.request);
        EXPECT_EQ(method->output_type(), info.reply);
        // The streaming flags of the schema must match the listed kind. A kind that is neither
        // ClientStreaming nor ServerStreaming requires both flags to be false.
        EXPECT_EQ(method->client_streaming(), info.kind == rpc::Kind::ClientStreaming);
        EXPECT_EQ(method->server_streaming(), info.kind == rpc::Kind::ServerStreaming);
        paths.insert(path);
    }
    // The same path listed twice would make the set smaller than the list.
    EXPECT_EQ(paths.size(), all.size());
    // Every procedure of both schemas is listed.
    size_t schemaMethods = 0;
    // Adds up the methods of the eight named services. Listed paths are distinct and each was
    // found above, so equal totals mean no method of these services is missing from the lists,
    // provided every listed path belongs to one of them.
    for (const char* name : {"velmora.console.v1.AuthService", "velmora.console.v1.CatalogService",
                             "velmora.console.v1.AssetService", "velmora.console.v1.PublishService",
                             "velmora.console.v1.AuditService", "velmora.console.v1.UserService",
                             "velmora.console.v1.WatchService", "velmora.identity.v1.AuthService"})
        schemaMethods += size_t(pool->FindServiceByName(name)->method_count());
    EXPECT_EQ(all.size(), schemaMethods);
}

} // namespace
} // namespace quillane
