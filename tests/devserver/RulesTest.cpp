// Who may change what, object versions, and the range and number rules.

#include "devserver/ServerFixture.h"

#include <functional>

namespace quillane::devserver::test {
namespace {

using RulesTest = ServerTest;

// Runs the same eight operations for each role and compares every status code with one row of a
// table.
TEST_F(RulesTest, RightsOfEachRole)
{
    // Each operation reads what it changes first (as the owner, since not
    // every role reads the catalogue), so rows do not disturb one another.
    const std::string reader = login("olivia");
    using Operation = std::function<grpc::Status(const std::string& token)>;
    // Reads ch-00010 as olivia each time. This gives even roles that cannot read the catalogue a
    // current version, so an earlier row's success never turns into ABORTED. The "!" makes each
    // call a real change.
    const Operation renameChannel = [&](const std::string& token) {
        const cv1::Channel c = channel(reader, "ch-00010");
        cv1::UpdateChannelProfileRequest request;
        request.set_id(c.id());
        request.set_expected_version(c.version());
        *request.mutable_profile() = c.profile();
        request.mutable_profile()->set_short_name(c.profile().short_name() + "!");
        cv1::Channel reply;
        return catalog->UpdateChannelProfile(context(token).get(), request, &reply);
    };
    // Raises the content cost by 100 centavos from the current value, so every allowed call
    // changes something.
    const Operation changeCost = [&](const std::string& token) {
        const cv1::Channel c = channel(reader, "ch-00010");
        cv1::UpdateChannelProfileRequest request;
        request.set_id(c.id());
        request.set_expected_version(c.version());
        *request.mutable_profile() = c.profile();
        request.mutable_profile()->mutable_content_cost()->set_amount_centavos(
            c.profile().content_cost().amount_centavos() + 100);
        cv1::Channel reply;
        return catalog->UpdateChannelProfile(context(token).get(), request, &reply);
    };
    // n goes up on every call, allowed or not. Over six rows the ids run from new-1 to new-6 and
    // the ranges from 255-257 to 280-282, so no two calls clash.
    const Operation createBundle = [&, n = 0](const std::string& token) mutable {
        cv1::CreateBundleRequest request;
        request.mutable_bundle()->set_id("new-" + std::to_string(++n));
        request.mutable_bundle()->set_label("New");
        // In the free numbers between Kids Zone and Cinema One.
        request.mutable_bundle()->set_lcn_start(250 + n * 5);
        request.mutable_bundle()->set_lcn_end(252 + n * 5);
        cv1::Bundle reply;
        return catalog->CreateBundle(context(token).get(), request, &reply);
    };
    const Operation priceBundle = [&](const std::string& token) {
        cv1::UpdateBundleRequest request;
        *request.mutable_bundle() = bundle(reader, "news-plus");
        // The bundle is read whole, so only the price differs from the stored bundle.
        request.set_expected_version(request.bundle().version());
        request.mutable_bundle()->set_price_centavos(request.bundle().price_centavos() + 100);
        cv1::Bundle reply;
        return catalog->UpdateBundle(context(token).get(), request, &reply);
    };
    const Operation unassign = [&, taken = std::string()](const std::string& token) mutable {
        // The request names no bundle or number, so it takes the channel out of its bundle.
        // firstIn is called again each time, so every call works on a channel that is still in the
        // bundle.
        const cv1::Channel c = firstIn(reader, "kids-zone");
        cv1::AssignChannelRequest request;
        request.set_channel_id(c.id());
        request.set_expected_version(c.version());
        cv1::Channel reply;
        return catalog->AssignChannel(context(token).get(), request, &reply);
    };
    const Operation listUsers = [&](const std::string& token) {
        cv1::ListUsersResponse reply;
        return users->ListUsers(context(token).get(), {}, &reply);
    };
    const Operation usage = [&](const std::string& token) {
        cv1::GetPackageUsageResponse reply;
        return catalog->GetPackageUsage(context(token).get(), {}, &reply);
    };
    const Operation exportNow = [&](const std::string& token) {
        cv1::DiffResponse diff;
        // The diff is read as olivia so the hash is current. No acknowledgements are sent and the
        // seed errors stay, so roles allowed to export get blocked rather than OK.
        EXPECT_TRUE(publish->Diff(context(reader).get(), {}, &diff).ok());
        cv1::ExportRequest request;
        request.set_expected_diff_hash(diff.diff_hash());
        cv1::ExportResponse reply;
        return publish->Export(context(token).get(), request, &reply);
    };

    constexpr Code ok = Code::OK;
    constexpr Code denied = Code::PERMISSION_DENIED;
    // Export past the right check still meets the seeded errors.
    constexpr Code blocked = Code::FAILED_PRECONDITION;
    // One expected code per operation, in the order the loop calls them.
    struct Row {
        const char* user;
        Code rename, cost, create, price, assign, users, usage, exporting;
    };
    const Row rows[] = {
        {"olivia", ok, ok, ok, ok, ok, ok, ok, blocked},
        {"carlo", ok, denied, ok, denied, ok, denied, ok, denied},
        {"mika", denied, ok, denied, ok, denied, denied, ok, denied},
        {"enzo", denied, denied, denied, denied, denied, denied, ok, blocked},
        {"vera", denied, denied, denied, denied, denied, denied, denied, denied},
        {"tess", denied, denied, denied, denied, denied, denied, denied, denied},
    };
    for (const Row& row : rows) {
        // Tags every failure in this pass with the account's name.
        SCOPED_TRACE(row.user);
        const std::string token = login(row.user);
        EXPECT_EQ(renameChannel(token).error_code(), row.rename);
        EXPECT_EQ(changeCost(token).error_code(), row.cost);
        EXPECT_EQ(createBundle(token).error_code(), row.create);
        EXPECT_EQ(priceBundle(token).error_code(), row.price);
        EXPECT_EQ(unassign(token).error_code(), row.assign);
        EXPECT_EQ(listUsers(token).error_code(), row.users);
        EXPECT_EQ(usage(token).error_code(), row.usage);
        EXPECT_EQ(exportNow(token).error_code(), row.exporting);
    }
}

TEST_F(RulesTest, TenantRolesReadNothingOfTheCatalogue)
{
    using Read = std::function<grpc::Status(const std::string& token)>;
    // A stream's first message, or its refusal.
    const auto firstOf = [](auto reader, auto message, grpc::ClientContext& streamContext) {
        // If a message arrives, the stream is cancelled, the remaining reads are drained and
        // Finish is called, then OK is returned whatever status Finish gives. If no message
        // arrives, Finish's status is the refusal.
        if (reader->Read(&message)) {
            streamContext.TryCancel();
            while (reader->Read(&message)) {
            }
            reader->Finish();
            return grpc::Status::OK;
        }
        return reader->Finish();
    };
    // A read with an empty request.
    const auto unary = [&](auto call, auto reply) -> Read {
        // reply is captured by value and the lambda is mutable, so each call writes into its own
        // copy of the response.
        return [&, call, reply](const std::string& t) mutable { return call(context(t).get(), &reply); };
    };
    const std::pair<const char*, Read> reads[] = {
        {"ListChannels", unary([&](auto* c, auto* r) { return catalog->ListChannels(c, {}, r); },
                               cv1::ListChannelsResponse())},
        {"GetChannel",
         [&](const std::string& t) {
             cv1::GetChannelRequest q;
             q.set_id("ch-00010");
             cv1::Channel r;
             return catalog->GetChannel(context(t).get(), q, &r);
         }},
        {"ListBundles", unary([&](auto* c, auto* r) { return catalog->ListBundles(c, {}, r); },
                              cv1::ListBundlesResponse())},
        {"ListPackages", unary([&](auto* c, auto* r) { return catalog->ListPackages(c, {}, r); },
                               cv1::ListPackagesResponse())},
        {"ListAudit", unary([&](auto* c, auto* r) { return audit->ListAudit(c, {}, r); }, cv1::ListAuditResponse())},
        {"Validate", unary([&](auto* c, auto* r) { return publish->Validate(c, {}, r); }, cv1::ValidateResponse())},
        {"Diff", unary([&](auto* c, auto* r) { return publish->Diff(c, {}, r); }, cv1::DiffResponse())},
        {"ListExports", unary([&](auto* c, auto* r) { return publish->ListExports(c, {}, r); },
                              cv1::ListExportsResponse())},
        {"ListExportRequests", unary([&](auto* c, auto* r) { return publish->ListExportRequests(c, {}, r); },
                                     cv1::ListExportRequestsResponse())},
        {"Watch",
         [&](const std::string& t) {
             auto c = context(t);
             return firstOf(watch->Watch(c.get(), {}), cv1::ChangeEvent(), *c);
         }},
        {"GetAsset",
         [&](const std::string& t) {
             auto c = context(t);
             cv1::GetAssetRequest q;
             q.set_asset_id("asset-seed-01");
             return firstOf(assets->GetAsset(c.get(), q), cv1::GetAssetResponse(), *c);
         }},
    };
    const struct {
        const char* user;
        Code expected;
    } users[] = {
        {"tess", Code::PERMISSION_DENIED}, // the three tenant roles
        {"vera", Code::OK},                // viewer
        {"sam", Code::OK},                 // scheduler
        {"enzo", Code::OK},                // engineer
    };
    // Every read in the list must give the same code for one account: PERMISSION_DENIED for tess,
    // OK for the others.
    for (const auto& user : users) {
        const std::string token = login(user.user);
        for (const auto& [name, read] : reads)
            EXPECT_EQ(read(token).error_code(), user.expected) << user.user << " " << name;
    }

    // Signed in, a tenant account still knows who it is.
    const std::string tess = login("tess");
    // tess is refused every catalogue read above, yet WhoAmI still succeeds.
    cv1::WhoAmIResponse me;
    EXPECT_TRUE(auth->WhoAmI(context(tess).get(), {}, &me).ok());
    EXPECT_EQ(me.user().username(), "tess");
}

TEST_F(RulesTest, AChangeCarriesTheVersionItRead)
{
    const std::string carlo = login("carlo");
    const std::string olivia = login("olivia");
    const cv1::Channel read = channel(carlo, "ch-00004");

    cv1::UpdateChannelProfileRequest first;
    first.set_id(read.id());
    first.set_expected_version(read.version());
    *first.mutable_profile() = read.profile();
    first.mutable_profile()->set_display_name("First");
    cv1::Channel saved;
    // olivia writes with the version carlo read; the version goes up by exactly one and the change
    // is credited to olivia.
    ASSERT_TRUE(catalog->UpdateChannelProfile(context(olivia).get(), first, &saved).ok());
    EXPECT_EQ(saved.version(), read.version() + 1);
    EXPECT_EQ(saved.updated_by(), "olivia");

    // second copies first, including its now outdated expected version, so it is refused as
    // ABORTED.
    cv1::UpdateChannelProfileRequest second = first;
    second.mutable_profile()->set_display_name("Second");
    cv1::Channel refused;
    const grpc::Status status = catalog->UpdateChannelProfile(context(carlo).get(), second, &refused);
    EXPECT_EQ(status.error_code(), Code::ABORTED);
    EXPECT_EQ(channel(carlo, read.id()).profile().display_name(), "First") << "a refused change changes nothing";

    // Bundles, deletions and assignments check their versions the same way.
    const cv1::Bundle kids = bundle(olivia, "kids-zone");
    cv1::UpdateBundleRequest stale;
    *stale.mutable_bundle() = kids;
    // One below the current version, so the bundle update is refused.
    stale.set_expected_version(kids.version() - 1);
    cv1::Bundle bundleReply;
    EXPECT_EQ(catalog->UpdateBundle(context(olivia).get(), stale, &bundleReply).error_code(), Code::ABORTED);
    cv1::AssignChannelRequest assign;
    assign.set_channel_id(read.id());
    // read.version() is out of date since olivia's update, so the assignment is refused as well.
    assign.set_expected_version(read.version());
    EXPECT_EQ(catalog->AssignChannel(context(olivia).get(), assign, &saved).error_code(), Code::ABORTED);
}

TEST_F(RulesTest, NumbersStayInRangeAndUnique)
{
    const std::string token = login("carlo");
    const cv1::Channel kid = firstIn(token, "kids-zone"); // range 200-249
    const cv1::Channel news = firstIn(token, "news-plus"); // range 100-149

    // Each call reads the channel's current version first, so only the range and number rules can
    // refuse it.
    auto assign = [&](const cv1::Channel& c, const std::string& bundleId, int lcn, cv1::Channel* reply = nullptr) {
        cv1::AssignChannelRequest request;
        request.set_channel_id(c.id());
        request.set_bundle_id(bundleId);
        request.set_lcn(lcn);
        request.set_expected_version(channel(token, c.id()).version());
        cv1::Channel ignored;
        return catalog->AssignChannel(context(token).get(), request, reply ? reply : &ignored);
    };
    // 300 lies outside 200 to 249; the message names the bundle's label and its range.
    const grpc::Status outside = assign(kid, "kids-zone", 300);
    EXPECT_EQ(outside.error_code(), Code::FAILED_PRECONDITION);
    EXPECT_EQ(outside.error_message(), "300 is outside the range of Kids Zone (200 to 249).");

    // The number already belongs to a news-plus channel, and the message names that channel's
    // display name.
    const grpc::Status taken = assign(kid, "news-plus", news.lcn());
    EXPECT_EQ(taken.error_code(), Code::FAILED_PRECONDITION);
    EXPECT_EQ(taken.error_message(), std::to_string(news.lcn()) + " is used by " + news.profile().display_name() + ".");

    // A non-zero number with no bundle is rejected as INVALID_ARGUMENT; an unknown bundle as
    // NOT_FOUND.
    EXPECT_EQ(assign(kid, "", 5).error_code(), Code::INVALID_ARGUMENT) << "no number outside a bundle";
    EXPECT_EQ(assign(kid, "no-such-bundle", 0).error_code(), Code::NOT_FOUND);

    cv1::Channel moved;
    // 149 is the top of the news-plus range, and the move is expected to succeed.
    ASSERT_TRUE(assign(kid, "news-plus", 149, &moved).ok());
    EXPECT_EQ(moved.bundle_id(), "news-plus");
    EXPECT_EQ(moved.lcn(), 149);

    cv1::Channel out;
    // An empty bundle with number 0 takes the channel out of every bundle.
    ASSERT_TRUE(assign(kid, "", 0, &out).ok());
    EXPECT_TRUE(out.bundle_id().empty());
}

TEST_F(RulesTest, RenumberingIsOneStep)
{
    const std::string token = login("carlo");
    std::vector<cv1::Channel> inBundle;
    for (const cv1::Channel& c : channels(token)) {
        // Only channels whose numbers fall inside sports-max's 150 to 199 are taken.
        if (c.bundle_id() == "sports-max" && c.lcn() >= 150 && c.lcn() <= 199)
            inBundle.push_back(c);
    }
    ASSERT_GE(inBundle.size(), 2u);
    const cv1::Channel a = inBundle[0];
    const cv1::Channel b = inBundle[1];

    auto lcn = [](const cv1::Channel& c, int n) {
        // Uses the version of the snapshot passed in, which lets the stale case below send a
        // version that is out of date.
        cv1::LcnAssignment assignment;
        assignment.set_channel_id(c.id());
        assignment.set_lcn(n);
        assignment.set_expected_version(c.version());
        return assignment;
    };
    // A swap passes although each change alone would collide.
    cv1::RenumberBundleRequest swap;
    // Swapping the two numbers in one request passes, because the collision check looks at the end
    // result, not at each change alone.
    swap.set_bundle_id("sports-max");
    *swap.add_assignments() = lcn(a, b.lcn());
    *swap.add_assignments() = lcn(b, a.lcn());
    cv1::RenumberBundleResponse swapped;
    ASSERT_TRUE(catalog->RenumberBundle(context(token).get(), swap, &swapped).ok());
    ASSERT_EQ(swapped.channels_size(), 2);
    EXPECT_EQ(channel(token, a.id()).lcn(), b.lcn());
    EXPECT_EQ(channel(token, b.id()).lcn(), a.lcn());

    // One bad assignment refuses them all.
    const cv1::Channel a2 = channel(token, a.id());
    // Both channels are read again because the swap raised their versions.
    const cv1::Channel b2 = channel(token, b.id());
    cv1::RenumberBundleRequest collide;
    collide.set_bundle_id("sports-max");
    *collide.add_assignments() = lcn(a2, 199);
    *collide.add_assignments() = lcn(b2, 199);
    cv1::RenumberBundleResponse refused;
    // Both channels are given 199, so the whole request is refused.
    EXPECT_EQ(catalog->RenumberBundle(context(token).get(), collide, &refused).error_code(),
              Code::FAILED_PRECONDITION);
    cv1::RenumberBundleRequest stale;
    stale.set_bundle_id("sports-max");
    *stale.add_assignments() = lcn(a, 198); // the version before the swap
    // a still holds its version from before the swap, so the request is refused as ABORTED and no
    // number changes.
    EXPECT_EQ(catalog->RenumberBundle(context(token).get(), stale, &refused).error_code(), Code::ABORTED);
    EXPECT_EQ(channel(token, a.id()).lcn(), b.lcn()) << "unchanged";
}

TEST_F(RulesTest, RangeMoves)
{
    const std::string token = login("carlo");
    auto move = [&](const std::string& id, int start, int end, bool channels_,
                    cv1::MoveBundleRangeResponse* reply, bool forget = false) {
        const cv1::Bundle b = bundle(token, id);
        cv1::MoveBundleRangeRequest request;
        request.set_bundle_id(id);
        request.set_new_start(start);
        request.set_new_end(end);
        request.set_move_channels(channels_);
        request.set_expected_bundle_version(b.version());
        // Lists every channel in the bundle with its current version, which the move checks before
        // it changes anything.
        for (const cv1::Channel& c : channels(token)) {
            if (c.bundle_id() != id)
                continue;
            if (forget) {
                forget = false;
                continue;
            }
            cv1::LcnAssignment& expected = *request.add_expected_channels();
            expected.set_channel_id(c.id());
            expected.set_expected_version(c.version());
        }
        return catalog->MoveBundleRange(context(token).get(), request, reply);
    };
    cv1::MoveBundleRangeResponse reply;
    // 240 to 310 reaches into Cinema One's 300 to 399.
    const grpc::Status overlap = move("kids-zone", 240, 310, false, &reply);
    EXPECT_EQ(overlap.error_code(), Code::FAILED_PRECONDITION);
    EXPECT_EQ(overlap.error_message(), "Overlaps Cinema One (300\u2013399)") << "the range check's own text";
    // 0 to 10 is refused as INVALID_ARGUMENT rather than as a conflict with another bundle.
    EXPECT_EQ(move("kids-zone", 0, 10, false, &reply).error_code(), Code::INVALID_ARGUMENT);
    // Without move_channels, the Kids Zone channels would stay at 200 to 249, outside the new
    // range.
    EXPECT_EQ(move("kids-zone", 250, 299, false, &reply).error_code(), Code::FAILED_PRECONDITION)
        << "its channels would fall outside";
    // With one channel missing from the expected list, the move is refused as ABORTED even though
    // move_channels is set.
    EXPECT_EQ(move("kids-zone", 250, 299, true, &reply, true).error_code(), Code::ABORTED)
        << "the console does not know every channel of the bundle";

    // Music Box (600-629) holds no stray number, so all of it moves.
    const cv1::Channel before = firstIn(token, "music-box");
    // 600 to 629 becomes 250 to 279, both thirty numbers long, so each channel shifts by 350. A
    // channel at 605 lands on 255. None of the earlier Kids Zone moves succeeded, so this space is
    // still free.
    const grpc::Status moved = move("music-box", 250, 279, true, &reply);
    ASSERT_TRUE(moved.ok()) << moved.error_message();
    EXPECT_EQ(reply.bundle().lcn_start(), 250);
    EXPECT_EQ(reply.bundle().lcn_end(), 279);
    EXPECT_FALSE(reply.channels().empty());
    EXPECT_EQ(channel(token, before.id()).lcn(), before.lcn() - 350);
}

TEST_F(RulesTest, BundlesAndPackagesLifecycle)
{
    const std::string token = login("olivia");
    cv1::CreateBundleRequest create;
    create.mutable_bundle()->set_id("Bad Id");
    create.mutable_bundle()->set_label("Bad");
    create.mutable_bundle()->set_lcn_start(900);
    cv1::Bundle created;
    // "Bad Id" is refused as an id, so the duplicate check is never reached.
    EXPECT_EQ(catalog->CreateBundle(context(token).get(), create, &created).error_code(), Code::INVALID_ARGUMENT);
    create.mutable_bundle()->set_id("basic");
    // A bundle with the id basic already exists, so the create is refused as ALREADY_EXISTS.
    EXPECT_EQ(catalog->CreateBundle(context(token).get(), create, &created).error_code(), Code::ALREADY_EXISTS);
    create.mutable_bundle()->set_id("late-night");
    // The range becomes 900 to 949, and a new bundle starts at version 1.
    create.mutable_bundle()->set_lcn_end(949);
    ASSERT_TRUE(catalog->CreateBundle(context(token).get(), create, &created).ok());
    EXPECT_EQ(created.version(), 1);

    cv1::CreatePackageRequest package;
    package.mutable_package()->set_label("Night owls");
    package.mutable_package()->add_bundle_ids("late-night");
    cv1::PackageTemplate made;
    ASSERT_TRUE(catalog->CreatePackage(context(token).get(), package, &made).ok());
    EXPECT_FALSE(made.id().empty());

    cv1::DeleteBundleRequest remove;
    remove.set_id("late-night");
    remove.set_expected_version(created.version());
    cv1::DeleteBundleResponse removed;
    // The delete is refused while a package names the bundle. The refusal leaves the bundle's
    // version as it was, so the same request succeeds once the package is gone.
    EXPECT_EQ(catalog->DeleteBundle(context(token).get(), remove, &removed).error_code(), Code::FAILED_PRECONDITION)
        << "a package still holds it";
    cv1::DeletePackageRequest dropPackage;
    dropPackage.set_id(made.id());
    dropPackage.set_expected_version(made.version());
    cv1::DeletePackageResponse dropped;
    ASSERT_TRUE(catalog->DeletePackage(context(token).get(), dropPackage, &dropped).ok());
    ASSERT_TRUE(catalog->DeleteBundle(context(token).get(), remove, &removed).ok());

    remove.set_id("basic");
    // basic is read again for its current version, so the only reason left to refuse the delete is
    // the channels it holds.
    remove.set_expected_version(bundle(token, "basic").version());
    EXPECT_EQ(catalog->DeleteBundle(context(token).get(), remove, &removed).error_code(), Code::FAILED_PRECONDITION)
        << "it holds channels";
}

} // namespace
} // namespace quillane::devserver::test
