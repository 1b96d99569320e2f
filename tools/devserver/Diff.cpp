// The diff of the live catalogue against the last export.

#include "tools/devserver/Publishing.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/reflection.h>

#include <set>

namespace quillane::devserver {

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using Fields = std::map<std::string, std::string>;

// Fields that say who changed what when, not what the object is.
bool bookkeeping(const std::string& name)
{
    // Checked only on top-level fields (see flatten), so a nested field named id or version is
    // still compared.
    return name == "id" || name == "version" || name == "updated_at" || name == "updated_by"
        || name == "channel_count";
}

// Renders one value as text: element `index` of a repeated field, or the field itself, where index
// is ignored. Enums give their value name, or the number when it is not declared; types not listed
// here, such as double or uint64, give an empty string.
std::string scalarText(const Message& message, const FieldDescriptor* field, int index)
{
    const auto* reflection = message.GetReflection();
    const bool repeated = field->is_repeated();
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_STRING:
        return repeated ? reflection->GetRepeatedString(message, field, index) : reflection->GetString(message, field);
    case FieldDescriptor::CPPTYPE_BOOL:
        return (repeated ? reflection->GetRepeatedBool(message, field, index) : reflection->GetBool(message, field))
            ? "true"
            : "false";
    case FieldDescriptor::CPPTYPE_INT32:
        return std::to_string(repeated ? reflection->GetRepeatedInt32(message, field, index)
                                       : reflection->GetInt32(message, field));
    case FieldDescriptor::CPPTYPE_INT64:
        return std::to_string(repeated ? reflection->GetRepeatedInt64(message, field, index)
                                       : reflection->GetInt64(message, field));
    case FieldDescriptor::CPPTYPE_ENUM: {
        const int value = repeated ? reflection->GetRepeatedEnumValue(message, field, index)
                                   : reflection->GetEnumValue(message, field);
        const auto* known = field->enum_type()->FindValueByNumber(value);
        return known ? known->name() : std::to_string(value);
    }
    default:
        return {};
    }
}

// Builds a map from dotted paths to text: a nested message adds its name and a dot, a repeated
// message its name and index, so the name field of the first element of `items` becomes
// "items.0.name". Repeated scalars join with ", ", so tags a and b give "a, b". ListFields yields
// only present fields, so a field cleared to its default drops out and compares as the empty
// string.
void flatten(const Message& message, const std::string& prefix, Fields& out)
{
    std::vector<const FieldDescriptor*> fields;
    message.GetReflection()->ListFields(message, &fields);
    for (const FieldDescriptor* field : fields) {
        if (prefix.empty() && bookkeeping(field->name()))
            continue;
        const std::string name = prefix + field->name();
        const auto* reflection = message.GetReflection();
        if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            if (field->is_repeated()) {
                for (int i = 0; i < reflection->FieldSize(message, field); ++i)
                    flatten(reflection->GetRepeatedMessage(message, field, i), name + "." + std::to_string(i) + ".",
                            out);
            } else {
                flatten(reflection->GetMessage(message, field), name + ".", out);
            }
        } else if (field->is_repeated()) {
            std::string joined;
            for (int i = 0; i < reflection->FieldSize(message, field); ++i)
                joined += (i ? ", " : "") + scalarText(message, field, i);
            out[name] = joined;
        } else {
            out[name] = scalarText(message, field, 0);
        }
    }
}

// Walks the union of ids in sorted order, so the output order is fixed for a given state. Equal
// bytes skip the flattening; objects whose flattened fields match, differing only in bookkeeping,
// are skipped too. An id missing before is ADDED, one missing after is REMOVED.
template <class M>
void compare(const std::map<std::string, M>& before, const std::map<std::string, M>& after, const char* type,
             cv1::DiffResponse& diff)
{
    std::set<std::string> ids;
    for (const auto& [id, object] : before)
        ids.insert(id);
    for (const auto& [id, object] : after)
        ids.insert(id);
    for (const std::string& id : ids) {
        const auto was = before.find(id);
        const auto is = after.find(id);
        // Most objects are untouched since the baseline: equal bytes.
        if (was != before.end() && is != after.end()
            && was->second.SerializeAsString() == is->second.SerializeAsString())
            continue;
        Fields old, now;
        if (was != before.end())
            flatten(was->second, {}, old);
        if (is != after.end())
            flatten(is->second, {}, now);
        if (was != before.end() && is != after.end() && old == now)
            continue;
        cv1::ObjectChange& change = *diff.add_changes();
        change.set_object_type(type);
        change.set_object_id(id);
        change.set_kind(was == before.end() ? cv1::CHANGE_KIND_ADDED
                        : is == after.end() ? cv1::CHANGE_KIND_REMOVED
                                            : cv1::CHANGE_KIND_CHANGED);
        std::set<std::string> names;
        for (const auto& [name, value] : old)
            names.insert(name);
        for (const auto& [name, value] : now)
            names.insert(name);
        for (const std::string& name : names) {
            // A field on one side only compares against an empty string: a display name added as
            // "News" gives before "" and after "News".
            const std::string a = old.count(name) ? old[name] : std::string();
            const std::string b = now.count(name) ? now[name] : std::string();
            if (a == b)
                continue;
            cv1::FieldChange& field = *change.add_fields();
            field.set_field(name);
            field.set_before(a);
            field.set_after(b);
        }
    }
}

// Falls back to the id when the channel is absent or has no display name.
std::string nameOf(const Catalogue& catalogue, const std::string& channelId)
{
    const auto it = catalogue.channels.find(channelId);
    if (it == catalogue.channels.end() || it->second.profile().display_name().empty())
        return channelId;
    return it->second.profile().display_name();
}

// Falls back to the id when this catalogue has no such bundle.
std::string bundleLabel(const Catalogue& catalogue, const std::string& bundleId)
{
    const auto it = catalogue.bundles.find(bundleId);
    return it == catalogue.bundles.end() ? bundleId : it->second.label();
}

void access(cv1::DiffResponse& diff, const std::string& code, const char* type, const std::string& id,
            const std::string& message)
{
    cv1::AccessChange& change = *diff.add_access_changes();
    change.set_code(code);
    change.set_object_type(type);
    change.set_object_id(id);
    change.set_message(message);
}

// Lists the changes between baseline and live that alter which channels reach whom.
void accessChanges(const State& state, cv1::DiffResponse& diff)
{
    const Catalogue& was = state.baseline;
    const Catalogue& is = state.live;
    std::set<std::string> ids;
    for (const auto& [id, channel] : was.channels)
        ids.insert(id);
    for (const auto& [id, channel] : is.channels)
        ids.insert(id);
    for (const std::string& id : ids) {
        const auto a = was.channels.find(id);
        const auto b = is.channels.find(id);
        const std::string oldBundle = a == was.channels.end() ? std::string() : a->second.bundle_id();
        const std::string newBundle = b == is.channels.end() ? std::string() : b->second.bundle_id();
        // A channel moving from bundle X to Y yields a leave and a join; one removed from live
        // while in a bundle only leaves, named from the baseline since live no longer has it; one
        // new in a bundle only joins.
        if (oldBundle != newBundle) {
            if (!oldBundle.empty())
                access(diff, "channel_leaves_bundle", objectType::channel, id,
                       nameOf(b == is.channels.end() ? was : is, id) + " leaves " + bundleLabel(was, oldBundle));
            if (!newBundle.empty())
                access(diff, "channel_joins_bundle", objectType::channel, id,
                       nameOf(is, id) + " joins " + bundleLabel(is, newBundle));
        }
        if (a != was.channels.end() && b != is.channels.end()) {
            const auto oldStatus = a->second.profile().status();
            const auto newStatus = b->second.profile().status();
            // Status changes count only when they cross ON_AIR: off air to on air reports "goes on
            // air", while a change between two other statuses is not reported.
            if (oldStatus != newStatus
                && (oldStatus == cv1::CHANNEL_STATUS_ON_AIR || newStatus == cv1::CHANNEL_STATUS_ON_AIR))
                access(diff, "channel_status", objectType::channel, id,
                       nameOf(is, id) + (newStatus == cv1::CHANNEL_STATUS_ON_AIR ? " goes on air" : " goes off air"));
            // Territories are compared by their serialized bytes.
            if (a->second.profile().territory().SerializeAsString()
                != b->second.profile().territory().SerializeAsString())
                access(diff, "channel_territory", objectType::channel, id,
                       "The areas where " + nameOf(is, id) + " may be shown change");
        }
    }
    // Only removed bundles are reported; added bundles give no entry here.
    for (const auto& [id, bundle] : was.bundles) {
        if (!is.bundles.count(id))
            access(diff, "bundle_removed", objectType::bundle, id, bundle.label() + " is removed");
    }
    std::set<std::string> packages;
    for (const auto& [id, package] : was.packages)
        packages.insert(id);
    for (const auto& [id, package] : is.packages)
        packages.insert(id);
    for (const std::string& id : packages) {
        const auto a = was.packages.find(id);
        const auto b = is.packages.find(id);
        // The id comes from the union, so when live lacks it the baseline has it and `a` is valid.
        // A package new in live reports nothing here.
        if (b == is.packages.end()) {
            access(diff, "package_removed", objectType::package, id, a->second.label() + " is removed");
            continue;
        }
        if (a == was.packages.end())
            continue;
        // Bundle lists become sets, so a reordering or a duplicate is not reported.
        const std::set<std::string> before(a->second.bundle_ids().begin(), a->second.bundle_ids().end());
        const std::set<std::string> after(b->second.bundle_ids().begin(), b->second.bundle_ids().end());
        for (const std::string& bundle : before) {
            if (!after.count(bundle))
                access(diff, "package_loses_bundle", objectType::package, id,
                       b->second.label() + " loses " + bundleLabel(was, bundle));
        }
        for (const std::string& bundle : after) {
            if (!before.count(bundle))
                access(diff, "package_gains_bundle", objectType::package, id,
                       b->second.label() + " gains " + bundleLabel(is, bundle));
        }
    }
}

// The channels of each bundle.
using BundleChannels = std::map<std::string, std::vector<std::string>>;

// Channels without a bundle are left out; each list follows the channel map's id order.
BundleChannels channelsByBundle(const Catalogue& catalogue)
{
    BundleChannels result;
    for (const auto& [id, channel] : catalogue.channels) {
        if (!channel.bundle_id().empty())
            result[channel.bundle_id()].push_back(id);
    }
    return result;
}

// The channels a package brings to its holders.
std::set<std::string> channelsOf(const BundleChannels& bundles, const cv1::PackageTemplate& package)
{
    std::set<std::string> channels;
    // A bundle id with no channels in this catalogue adds nothing.
    for (const std::string& bundle : package.bundle_ids()) {
        const auto it = bundles.find(bundle);
        if (it != bundles.end())
            channels.insert(it->second.begin(), it->second.end());
    }
    return channels;
}

// For each live package, compares the channels its bundles reach in the baseline with those they
// reach now; a package absent from the baseline reaches none, so all its channels count as gained.
// Packages removed from live get no entry, nor do packages whose reach is unchanged.
void impact(const State& state, cv1::DiffResponse& diff)
{
    cv1::Impact& result = *diff.mutable_impact();
    result.set_usage_known(state.usage.usage_known());
    if (state.usage.has_as_of())
        *result.mutable_usage_as_of() = state.usage.as_of();
    result.set_usage_note(state.usage.note());
    const BundleChannels was = channelsByBundle(state.baseline);
    const BundleChannels is = channelsByBundle(state.live);
    for (const auto& [id, package] : state.live.packages) {
        const auto old = state.baseline.packages.find(id);
        const std::set<std::string> before =
            old == state.baseline.packages.end() ? std::set<std::string>() : channelsOf(was, old->second);
        const std::set<std::string> after = channelsOf(is, package);
        cv1::PackageImpact entry;
        for (const std::string& channel : after) {
            if (!before.count(channel))
                entry.add_channels_gained(nameOf(state.live, channel));
        }
        for (const std::string& channel : before) {
            if (!after.count(channel))
                entry.add_channels_lost(nameOf(state.baseline, channel));
        }
        if (entry.channels_gained().empty() && entry.channels_lost().empty())
            continue;
        entry.set_package_id(id);
        entry.set_label(package.label());
        // When several usage entries name the same package, the last one's holder figures stay.
        for (const cv1::PackageHolders& holders : state.usage.packages()) {
            if (holders.package_id() != id)
                continue;
            *entry.mutable_holders() = holders.operators();
            entry.set_holders_active(holders.active());
            entry.set_holders_suspended(holders.suspended());
            entry.set_holders_dormant(holders.dormant());
        }
        entry.set_has_price(package.suggested_price_centavos() > 0);
        entry.set_suggested_price_centavos(package.suggested_price_centavos());
        // Set only when channels are lost: a price of 1500 centavos with 40 active holders gives
        // 60000.
        if (!entry.channels_lost().empty())
            entry.set_revenue_at_risk_centavos(package.suggested_price_centavos() * entry.holders_active());
        *result.add_packages() = std::move(entry);
    }
}

} // namespace

// Changes are listed channels first, then bundles, then packages; the baseline time is set only
// when the state holds one.
cv1::DiffResponse diffOf(const State& state)
{
    cv1::DiffResponse diff;
    compare(state.baseline.channels, state.live.channels, objectType::channel, diff);
    compare(state.baseline.bundles, state.live.bundles, objectType::bundle, diff);
    compare(state.baseline.packages, state.live.packages, objectType::package, diff);
    if (state.baselineAt)
        *diff.mutable_baseline_at() = timestampOf(*state.baselineAt);
    accessChanges(state, diff);
    impact(state, diff);
    // The hash names the changes themselves: the same edits give the same hash.
    cv1::DiffResponse named;
    *named.mutable_changes() = diff.changes();
    *named.mutable_access_changes() = diff.access_changes();
    // The hash covers only the object and access changes, not the impact or baseline time, so
    // moving usage figures leave it unchanged; since ids and field names are walked in sorted
    // order, the same edits serialize alike. The first 16 hex characters are kept.
    diff.set_diff_hash(hexOf(sha256(named.SerializeAsString())).substr(0, 16));
    return diff;
}

} // namespace quillane::devserver
