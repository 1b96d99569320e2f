/*
 * Applies catalogue edits to the in-memory state held by the core: channel profiles and numbers,
 * bundles with their number ranges, and package templates. Most public methods follow the same
 * order. They look the object up, check the caller's rights, compare the version the caller read,
 * and validate the new values. Only then do they change the live maps, record the change through
 * commit or commitRemoval, and call markRequestsStale. Every refusal returns before the first
 * change, so a refused request leaves the state as it was. The anonymous helpers build the refusal
 * statuses and the channel and bundle lists that the range and number checks read.
 */
#include "tools/devserver/CatalogueChanges.h"

#include "console/state/RangeCheck.h"
#include "console/state/RenumberPlan.h"

#include <QRegularExpression>

#include <map>
#include <set>

namespace quillane::devserver {

namespace {

using Status = grpc::Status;
using Code = grpc::StatusCode;

// Names a channel in messages: its profile's display name, or its id when that name is empty.
std::string nameOf(const cv1::Channel& channel)
{
    return channel.profile().display_name().empty() ? channel.id() : channel.profile().display_name();
}

// Optimistic-concurrency refusal, sent as ABORTED. For example, a stored version of 7 and a
// request that read 5 give "... (version 7, you read 5)." so the caller can reload and retry.
Status changedSince(const std::string& what, std::int64_t version, std::int64_t expected)
{
    return refuse(Code::ABORTED, what + " was changed by someone else (version " + std::to_string(version)
                                     + ", you read " + std::to_string(expected) + ").");
}

Status noRight(const std::string& what)
{
    return refuse(Code::PERMISSION_DENIED, "Your role cannot " + what + ".");
}

Status noSuch(const std::string& what, const std::string& id)
{
    return refuse(Code::NOT_FOUND, "No " + what + " " + id + ".");
}

std::string text(const QString& value)
{
    return value.toStdString();
}

// Copies every live channel except the one whose id equals except. assign passes the moving
// channel's id so its current number does not count against its new one.
std::vector<cv1::Channel> channelList(const State& state, const std::string& except = {})
{
    std::vector<cv1::Channel> channels;
    channels.reserve(state.live.channels.size());
    for (const auto& [id, channel] : state.live.channels) {
        if (id != except)
            channels.push_back(channel);
    }
    return channels;
}

// Snapshot of all live bundles as a vector, the form checkBundleRange takes.
std::vector<cv1::Bundle> bundleList(const State& state)
{
    std::vector<cv1::Bundle> bundles;
    for (const auto& [id, bundle] : state.live.bundles)
        bundles.push_back(bundle);
    return bundles;
}

// A range the rules of the bundle screens accept; field problems are bad
// arguments, the others preconditions.
Status checkRange(const State& state, const std::optional<cv1::Bundle>& bundle, qint64 start, qint64 end, bool move)
{
    const std::vector<cv1::Bundle> bundles = bundleList(state);
    const std::vector<cv1::Channel> channels = channelList(state);
    const RangeCheck verdict = checkBundleRange(bundle, bundles, channels, start, end, move);
    if (verdict.problem() == RangeProblem::none)
        return Status::OK;
    return refuse(verdict.problem() == RangeProblem::field ? Code::INVALID_ARGUMENT : Code::FAILED_PRECONDITION,
                  text(verdict.message()));
}

// Accepts a lower-case letter followed by lower-case letters, digits or hyphens. For example,
// "news-2" passes, while "2news" and "News" fail. The pattern is static, so it is compiled once
// and then reused.
bool validBundleId(const std::string& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9-]*$"));
    return pattern.match(QString::fromStdString(id)).hasMatch();
}

} // namespace

// Recounts the channels whose bundle_id equals the bundle's id on every call and writes that count
// into a copy. Any channel_count already stored on the bundle is ignored, so replies always carry
// the server's own count.
cv1::Bundle withCount(const State& state, const cv1::Bundle& bundle)
{
    cv1::Bundle counted = bundle;
    int count = 0;
    for (const auto& [id, channel] : state.live.channels)
        count += channel.bundle_id() == bundle.id() ? 1 : 0;
    counted.set_channel_count(count);
    return counted;
}

// Replaces a channel's whole profile after checking which parts differ, because the content cost
// and the rest of the profile are guarded by different rights.
Status CatalogueChanges::updateProfile(const Caller& caller, const cv1::UpdateChannelProfileRequest& request,
                                       cv1::Channel& reply)
{
    State& state = m_core.state;
    const auto it = state.live.channels.find(request.id());
    if (it == state.live.channels.end())
        return noSuch("channel", request.id());
    cv1::Channel& channel = it->second;
    if (!caller.rights.saveProfile())
        return noRight("change channels");
    // The version check runs before any comparison of content, so a stale request is refused even
    // if the caller has every right.
    if (request.expected_version() != channel.version())
        return changedSince(nameOf(channel), channel.version(), request.expected_version());
    // Commercial terms need the commercial right, everything else the
    // catalogue right.
    cv1::ChannelProfile otherBefore = channel.profile();
    cv1::ChannelProfile otherAfter = request.profile();
    // Compares serialized bytes rather than fields, so any change anywhere in the content cost
    // message counts.
    const bool costChanged =
        otherBefore.content_cost().SerializeAsString() != otherAfter.content_cost().SerializeAsString();
    // Both copies have the cost cleared so that restChanged reflects only the other profile
    // fields. A request that changes only the cost then needs only editCost.
    otherBefore.clear_content_cost();
    otherAfter.clear_content_cost();
    const bool restChanged = otherBefore.SerializeAsString() != otherAfter.SerializeAsString();
    if (costChanged && !caller.rights.editCost())
        return noRight("change the content cost");
    if (restChanged && !caller.rights.editCatalogue())
        return noRight("change this channel's profile");
    // The display name is checked after the rights, so a caller without rights gets
    // PERMISSION_DENIED even for an empty name.
    if (request.profile().display_name().empty())
        return refuse(Code::INVALID_ARGUMENT, "A channel needs a display name.");
    // The snapshot taken before the change is passed to commit with the changed channel so that
    // both states are recorded.
    const cv1::Channel before = channel;
    *channel.mutable_profile() = request.profile();
    m_core.commit(caller, "channel.update_profile", objectType::channel, &before, channel);
    m_core.markRequestsStale(caller);
    reply = channel;
    return Status::OK;
}

// Creates a bundle. A nonzero price needs editPrices on top of editCatalogue, so a catalogue
// editor can still create a bundle priced at zero.
Status CatalogueChanges::createBundle(const Caller& caller, const cv1::Bundle& bundle, cv1::Bundle& reply)
{
    State& state = m_core.state;
    if (!caller.rights.editCatalogue())
        return noRight("create bundles");
    if (bundle.price_centavos() != 0 && !caller.rights.editPrices())
        return noRight("set prices");
    if (!validBundleId(bundle.id()))
        return refuse(Code::INVALID_ARGUMENT,
                      "A bundle id is lower-case letters, digits and \"-\", starting with a letter.");
    if (state.live.bundles.count(bundle.id()))
        return refuse(Code::ALREADY_EXISTS, "A bundle " + bundle.id() + " exists already.");
    if (bundle.label().empty())
        return refuse(Code::INVALID_ARGUMENT, "A bundle needs a label.");
    if (bundle.price_centavos() < 0)
        return refuse(Code::INVALID_ARGUMENT, "A price cannot be negative.");
    // nullopt tells the range check that no existing bundle is being edited. move is false because
    // a new bundle has no channels to move.
    if (Status range = checkRange(state, std::nullopt, bundle.lcn_start(), bundle.lcn_end(), false); !range.ok())
        return range;
    cv1::Bundle created = bundle;
    // A new bundle holds no channels yet, so any count the caller sent is replaced with 0.
    created.set_channel_count(0);
    // commit runs before the bundle enters the live map. All validation is already done at this
    // point.
    m_core.commit<cv1::Bundle>(caller, "bundle.create", objectType::bundle, nullptr, created);
    state.live.bundles[created.id()] = created;
    m_core.markRequestsStale(caller);
    reply = created;
    return Status::OK;
}

// Updates a bundle's editable fields. The version and channel_count are not copied from the
// request.
Status CatalogueChanges::updateBundle(const Caller& caller, const cv1::UpdateBundleRequest& request,
                                      cv1::Bundle& reply)
{
    State& state = m_core.state;
    const auto it = state.live.bundles.find(request.bundle().id());
    if (it == state.live.bundles.end())
        return noSuch("bundle", request.bundle().id());
    cv1::Bundle& bundle = it->second;
    // saveProfile is only the first gate. editPrices and editCatalogue are then required depending
    // on which fields actually differ.
    if (!caller.rights.saveProfile())
        return noRight("change bundles");
    if (request.expected_version() != bundle.version())
        return changedSince(bundle.label(), bundle.version(), request.expected_version());
    const cv1::Bundle& wanted = request.bundle();
    const bool priceChanged = wanted.price_centavos() != bundle.price_centavos();
    const bool rangeChanged = wanted.lcn_start() != bundle.lcn_start() || wanted.lcn_end() != bundle.lcn_end();
    // A range change counts as a rest change, so moving the range through this call needs
    // editCatalogue.
    const bool restChanged = rangeChanged || wanted.label() != bundle.label() || wanted.kind() != bundle.kind()
        || wanted.key_group_note() != bundle.key_group_note();
    if (priceChanged && !caller.rights.editPrices())
        return noRight("change prices");
    if (restChanged && !caller.rights.editCatalogue())
        return noRight("change this bundle");
    if (wanted.label().empty())
        return refuse(Code::INVALID_ARGUMENT, "A bundle needs a label.");
    if (wanted.price_centavos() < 0)
        return refuse(Code::INVALID_ARGUMENT, "A price cannot be negative.");
    // The range is checked only when it changed, so an edit of just the label or price is not
    // refused over a range that is already stored.
    if (rangeChanged) {
        if (Status range = checkRange(state, bundle, wanted.lcn_start(), wanted.lcn_end(), false); !range.ok())
            return range;
    }
    const cv1::Bundle before = bundle;
    bundle.set_label(wanted.label());
    bundle.set_kind(wanted.kind());
    bundle.set_lcn_start(wanted.lcn_start());
    bundle.set_lcn_end(wanted.lcn_end());
    bundle.set_price_centavos(wanted.price_centavos());
    bundle.set_key_group_note(wanted.key_group_note());
    m_core.commit(caller, "bundle.update", objectType::bundle, &before, bundle);
    m_core.markRequestsStale(caller);
    // The reply is recounted by withCount because the stored bundle's channel_count is not kept up
    // to date here.
    reply = withCount(state, bundle);
    return Status::OK;
}

// Deletes a bundle only when no channel and no package refers to it.
Status CatalogueChanges::deleteBundle(const Caller& caller, const cv1::DeleteBundleRequest& request)
{
    State& state = m_core.state;
    const auto it = state.live.bundles.find(request.id());
    if (it == state.live.bundles.end())
        return noSuch("bundle", request.id());
    // A copy rather than a reference, because the map entry is erased before commitRemoval reads
    // the bundle's id, data and version.
    const cv1::Bundle bundle = it->second;
    if (!caller.rights.editCatalogue())
        return noRight("delete bundles");
    if (request.expected_version() != bundle.version())
        return changedSince(bundle.label(), bundle.version(), request.expected_version());
    // For example, with two channels still assigned the text reads "... still holds 2 channels;
    // move them out first."
    const int held = withCount(state, bundle).channel_count();
    if (held > 0)
        return refuse(Code::FAILED_PRECONDITION, bundle.label() + " still holds " + std::to_string(held)
                                                     + (held == 1 ? " channel" : " channels") + "; move them out first.");
    // Scans every package's bundle list. The first package that names this bundle stops the
    // deletion.
    for (const auto& [id, package] : state.live.packages) {
        for (const std::string& bundleId : package.bundle_ids()) {
            if (bundleId == bundle.id())
                return refuse(Code::FAILED_PRECONDITION,
                              bundle.label() + " is part of the package " + package.label() + "; take it out first.");
        }
    }
    state.live.bundles.erase(it);
    m_core.commitRemoval(caller, "bundle.delete", objectType::bundle, bundle.id(), bundle, bundle.version());
    m_core.markRequestsStale(caller);
    return Status::OK;
}

// Moves a channel into a bundle, or out of every bundle, and sets its number. An empty bundle_id
// means "no bundle", which only allows the number 0.
Status CatalogueChanges::assign(const Caller& caller, const cv1::AssignChannelRequest& request, cv1::Channel& reply)
{
    State& state = m_core.state;
    const auto it = state.live.channels.find(request.channel_id());
    if (it == state.live.channels.end())
        return noSuch("channel", request.channel_id());
    cv1::Channel& channel = it->second;
    if (!caller.rights.editCatalogue())
        return noRight("move channels");
    if (request.expected_version() != channel.version())
        return changedSince(nameOf(channel), channel.version(), request.expected_version());
    if (request.lcn() < 0)
        return refuse(Code::INVALID_ARGUMENT, "A channel number cannot be negative.");
    if (request.bundle_id().empty()) {
        if (request.lcn() != 0)
            return refuse(Code::INVALID_ARGUMENT, "A channel in no bundle has no number.");
    } else {
        const auto bundle = state.live.bundles.find(request.bundle_id());
        if (bundle == state.live.bundles.end())
            return noSuch("bundle", request.bundle_id());
        // A number of 0 inside a bundle skips the number rules, so a channel can sit in a bundle
        // without a number.
        if (request.lcn() > 0) {
            // The number rules of the bundle screens, with this channel
            // taken out of the catalogue first.
            const RenumberPlan plan(std::make_shared<const std::vector<cv1::Channel>>(
                                        channelList(state, channel.id())),
                                    bundle->second);
            // plan.check returns a reason only when the number breaks the bundle's rules. An empty
            // result lets the request through to the holder check.
            if (const auto reason = plan.check(request.lcn()))
                return refuse(Code::FAILED_PRECONDITION, text(*reason));
            // holder is given the moving channel's id and reports another channel that already
            // uses the number. With channel A at 101 and channel B asking for 101, the message is
            // "101 is used by A."
            if (const cv1::Channel* holder = plan.holder(QString::fromStdString(channel.id()), request.lcn()))
                return refuse(Code::FAILED_PRECONDITION,
                              std::to_string(request.lcn()) + " is used by " + nameOf(*holder) + ".");
        }
    }
    const cv1::Channel before = channel;
    channel.set_bundle_id(request.bundle_id());
    channel.set_lcn(request.lcn());
    m_core.commit(caller, "channel.assign", objectType::channel, &before, channel);
    m_core.markRequestsStale(caller);
    reply = channel;
    return Status::OK;
}

// Sets new numbers for several channels of one bundle as a single change. Clashes are judged on
// the final numbering, not step by step.
Status CatalogueChanges::renumber(const Caller& caller, const cv1::RenumberBundleRequest& request,
                                  cv1::RenumberBundleResponse& reply)
{
    State& state = m_core.state;
    const auto bundle = state.live.bundles.find(request.bundle_id());
    if (bundle == state.live.bundles.end())
        return noSuch("bundle", request.bundle_id());
    if (!caller.rights.editCatalogue())
        return noRight("renumber channels");
    const RenumberPlan plan(std::make_shared<const std::vector<cv1::Channel>>(channelList(state)), bundle->second);
    // Starts from the current number of every numbered channel in all bundles, so the clash check
    // below also covers channels outside this bundle.
    std::map<std::string, int> numbers; // channel id -> its number after the change
    for (const auto& [id, channel] : state.live.channels) {
        if (channel.lcn() > 0)
            numbers[id] = channel.lcn();
    }
    std::set<std::string> seen;
    // Validates every assignment before anything is written. A failure on the last entry therefore
    // leaves the earlier ones unapplied.
    for (const cv1::LcnAssignment& assignment : request.assignments()) {
        const auto it = state.live.channels.find(assignment.channel_id());
        if (it == state.live.channels.end())
            return noSuch("channel", assignment.channel_id());
        const cv1::Channel& channel = it->second;
        if (channel.bundle_id() != bundle->second.id())
            return refuse(Code::FAILED_PRECONDITION, nameOf(channel) + " is not in " + bundle->second.label() + ".");
        if (assignment.expected_version() != channel.version())
            return changedSince(nameOf(channel), channel.version(), assignment.expected_version());
        // seen rejects a channel that appears twice in one request, which would otherwise let the
        // later entry silently win in numbers.
        if (!seen.insert(channel.id()).second)
            return refuse(Code::INVALID_ARGUMENT, nameOf(channel) + " is listed twice.");
        // A number below 1 is reported as a bad argument. Any other reason from the plan is a
        // precondition refusal.
        if (const auto reason = plan.check(assignment.lcn()))
            return refuse(assignment.lcn() < 1 ? Code::INVALID_ARGUMENT : Code::FAILED_PRECONDITION, text(*reason));
        numbers[channel.id()] = assignment.lcn();
    }
    // After all the changes at once, no two channels share a number.
    std::map<int, std::string> holders;
    for (const auto& [id, number] : numbers) {
        // emplace fails when the number is already taken. held then points at the first owner, so
        // the message names both channels.
        const auto [held, fresh] = holders.emplace(number, id);
        if (!fresh)
            return refuse(Code::FAILED_PRECONDITION,
                          std::to_string(number) + " would be held by " + nameOf(state.live.channels.at(held->second))
                              + " and " + nameOf(state.live.channels.at(id)) + ".");
    }
    // Second pass: this one only writes. Channels whose number is unchanged are echoed in the
    // reply without a commit, so the reply lists every requested channel in request order.
    for (const cv1::LcnAssignment& assignment : request.assignments()) {
        cv1::Channel& channel = state.live.channels.at(assignment.channel_id());
        if (channel.lcn() == assignment.lcn()) {
            *reply.add_channels() = channel;
            continue;
        }
        const cv1::Channel before = channel;
        channel.set_lcn(assignment.lcn());
        m_core.commit(caller, "channel.renumber", objectType::channel, &before, channel);
        *reply.add_channels() = channel;
    }
    // An empty assignment list changes nothing, so requests are not marked stale for it.
    if (!request.assignments().empty())
        m_core.markRequestsStale(caller);
    return Status::OK;
}

// Moves a bundle's number range, and optionally shifts its numbered channels by the same amount.
Status CatalogueChanges::moveRange(const Caller& caller, const cv1::MoveBundleRangeRequest& request,
                                   cv1::MoveBundleRangeResponse& reply)
{
    State& state = m_core.state;
    const auto it = state.live.bundles.find(request.bundle_id());
    if (it == state.live.bundles.end())
        return noSuch("bundle", request.bundle_id());
    cv1::Bundle& bundle = it->second;
    if (!caller.rights.editCatalogue())
        return noRight("move ranges");
    if (request.expected_bundle_version() != bundle.version())
        return changedSince(bundle.label(), bundle.version(), request.expected_bundle_version());
    // The console's view of the bundle's channels must be the server's.
    std::map<std::string, std::int64_t> expected;
    // The caller lists every channel it believes is in the bundle with the version it read. Each
    // live member is matched and removed from this map.
    for (const cv1::LcnAssignment& channel : request.expected_channels())
        expected[channel.channel_id()] = channel.expected_version();
    for (const auto& [id, channel] : state.live.channels) {
        if (channel.bundle_id() != bundle.id())
            continue;
        const auto known = expected.find(id);
        // A live member missing from the caller's list joined after the caller read the bundle.
        if (known == expected.end())
            return refuse(Code::ABORTED, nameOf(channel) + " joined " + bundle.label() + " since you read it.");
        if (known->second != channel.version())
            return changedSince(nameOf(channel), channel.version(), known->second);
        expected.erase(known);
    }
    // Ids still left over were listed by the caller but are no longer in the bundle. Only the
    // first is named.
    if (!expected.empty())
        return refuse(Code::ABORTED, expected.begin()->first + " left " + bundle.label() + " since you read it.");
    if (Status range = checkRange(state, bundle, request.new_start(), request.new_end(), request.move_channels());
        !range.ok())
        return range;

    // For example, moving a range from 100–119 to 200–219 with move_channels gives offset 100, so
    // channel 105 becomes 205. Without move_channels the offset is 0 and channels keep their
    // numbers.
    const int offset = request.move_channels() ? request.new_start() - bundle.lcn_start() : 0;
    const cv1::Bundle before = bundle;
    bundle.set_lcn_start(request.new_start());
    bundle.set_lcn_end(request.new_end());
    // The bundle's change is committed before its channels' changes, and each shifted channel gets
    // its own channel.renumber commit.
    m_core.commit(caller, "bundle.move_range", objectType::bundle, &before, bundle);
    if (offset != 0) {
        for (auto& [id, channel] : state.live.channels) {
            // Channels without a number (lcn 0) stay at 0 rather than becoming the offset itself.
            if (channel.bundle_id() != bundle.id() || channel.lcn() == 0)
                continue;
            const cv1::Channel was = channel;
            channel.set_lcn(channel.lcn() + offset);
            m_core.commit(caller, "channel.renumber", objectType::channel, &was, channel);
            *reply.add_channels() = channel;
        }
    }
    m_core.markRequestsStale(caller);
    *reply.mutable_bundle() = withCount(state, bundle);
    return Status::OK;
}

namespace {

// Shared validation for package create and update: a non-empty label, a price of 0 or more, and
// bundle ids that all exist and are listed at most once.
Status checkPackage(const State& state, const cv1::PackageTemplate& package)
{
    if (package.label().empty())
        return refuse(Code::INVALID_ARGUMENT, "A package needs a label.");
    if (package.suggested_price_centavos() < 0)
        return refuse(Code::INVALID_ARGUMENT, "A price cannot be negative.");
    std::set<std::string> seen;
    for (const std::string& bundle : package.bundle_ids()) {
        if (!state.live.bundles.count(bundle))
            return refuse(Code::INVALID_ARGUMENT, "No bundle " + bundle + ".");
        if (!seen.insert(bundle).second)
            return refuse(Code::INVALID_ARGUMENT, "The bundle " + bundle + " is listed twice.");
    }
    return Status::OK;
}

} // namespace

// Creates a package template. When no id is given, one is generated in the form "pkg-N".
Status CatalogueChanges::createPackage(const Caller& caller, const cv1::PackageTemplate& package,
                                       cv1::PackageTemplate& reply)
{
    State& state = m_core.state;
    if (!caller.rights.editCatalogue())
        return noRight("create packages");
    if (package.suggested_price_centavos() != 0 && !caller.rights.editPrices())
        return noRight("set prices");
    cv1::PackageTemplate created = package;
    // Generation starts at the package count plus one and steps up past taken ids. For example,
    // with pkg-1 and pkg-3 present, n starts at 3, which is taken, so the id is pkg-4.
    if (created.id().empty()) {
        int n = int(state.live.packages.size()) + 1;
        while (state.live.packages.count("pkg-" + std::to_string(n)))
            ++n;
        created.set_id("pkg-" + std::to_string(n));
    } else if (!validBundleId(created.id())) {
        return refuse(Code::INVALID_ARGUMENT,
                      "A package id is lower-case letters, digits and \"-\", starting with a letter.");
    }
    // Also guards a caller-supplied id that is already in use.
    if (state.live.packages.count(created.id()))
        return refuse(Code::ALREADY_EXISTS, "A package " + created.id() + " exists already.");
    if (Status checked = checkPackage(state, created); !checked.ok())
        return checked;
    // As in createBundle, the commit is recorded before the package is stored in the live map.
    m_core.commit<cv1::PackageTemplate>(caller, "package.create", objectType::package, nullptr, created);
    state.live.packages[created.id()] = created;
    m_core.markRequestsStale(caller);
    reply = created;
    return Status::OK;
}

// Updates a package. saveProfile is required first, then editPrices or editCatalogue depending on
// what differs.
Status CatalogueChanges::updatePackage(const Caller& caller, const cv1::UpdatePackageRequest& request,
                                       cv1::PackageTemplate& reply)
{
    State& state = m_core.state;
    const auto it = state.live.packages.find(request.package().id());
    if (it == state.live.packages.end())
        return noSuch("package", request.package().id());
    cv1::PackageTemplate& package = it->second;
    if (!caller.rights.saveProfile())
        return noRight("change packages");
    if (request.expected_version() != package.version())
        return changedSince(package.label(), package.version(), request.expected_version());
    const cv1::PackageTemplate& wanted = request.package();
    const bool priceChanged = wanted.suggested_price_centavos() != package.suggested_price_centavos();
    // The bundle lists are compared in order, so reordering the same bundles counts as a change
    // and needs editCatalogue.
    const bool restChanged = wanted.label() != package.label() || wanted.kind() != package.kind()
        || std::vector<std::string>(wanted.bundle_ids().begin(), wanted.bundle_ids().end())
            != std::vector<std::string>(package.bundle_ids().begin(), package.bundle_ids().end());
    if (priceChanged && !caller.rights.editPrices())
        return noRight("change prices");
    if (restChanged && !caller.rights.editCatalogue())
        return noRight("change this package");
    // Validates the requested package, including its bundle list, even when only the price
    // changed.
    if (Status checked = checkPackage(state, wanted); !checked.ok())
        return checked;
    const cv1::PackageTemplate before = package;
    package.set_label(wanted.label());
    package.set_kind(wanted.kind());
    *package.mutable_bundle_ids() = wanted.bundle_ids();
    package.set_suggested_price_centavos(wanted.suggested_price_centavos());
    m_core.commit(caller, "package.update", objectType::package, &before, package);
    m_core.markRequestsStale(caller);
    reply = package;
    return Status::OK;
}

// Deletes a package. Nothing else refers to packages, so only the rights and the version are
// checked.
Status CatalogueChanges::deletePackage(const Caller& caller, const cv1::DeletePackageRequest& request)
{
    State& state = m_core.state;
    const auto it = state.live.packages.find(request.id());
    if (it == state.live.packages.end())
        return noSuch("package", request.id());
    // A copy, because the map entry is erased before commitRemoval reads it.
    const cv1::PackageTemplate package = it->second;
    if (!caller.rights.editCatalogue())
        return noRight("delete packages");
    if (request.expected_version() != package.version())
        return changedSince(package.label(), package.version(), request.expected_version());
    state.live.packages.erase(it);
    m_core.commitRemoval(caller, "package.delete", objectType::package, package.id(), package, package.version());
    m_core.markRequestsStale(caller);
    return Status::OK;
}

} // namespace quillane::devserver
