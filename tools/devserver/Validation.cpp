// The checks a catalogue must pass before it is exported.

#include "tools/devserver/Publishing.h"

namespace quillane::devserver {

namespace {

// Appends one finding and raises the matching counter. SEVERITY_ERROR counts as an error; every
// other severity counts as a warning. The ack id is empty unless one is given.
void add(cv1::ValidateResponse& result, cv1::Severity severity, const std::string& code, const char* type,
         const std::string& id, const std::string& message, const std::string& ackId = {})
{
    cv1::Finding& finding = *result.add_findings();
    finding.set_severity(severity);
    finding.set_code(code);
    finding.set_object_type(type);
    finding.set_object_id(id);
    finding.set_message(message);
    finding.set_ack_id(ackId);
    if (severity == cv1::SEVERITY_ERROR)
        result.set_error_count(result.error_count() + 1);
    else
        result.set_warning_count(result.warning_count() + 1);
}

std::string nameOf(const cv1::Channel& channel)
{
    // Falls back to the channel id when there is no display name.
    return channel.profile().display_name().empty() ? channel.id() : channel.profile().display_name();
}

std::string rangeOf(const cv1::Bundle& bundle)
{
    // An end of 0 means the range is open. Start 100 with end 0 gives "100+"; start 100 with end
    // 199 gives "100–199", with an en dash.
    return std::to_string(bundle.lcn_start())
        + (bundle.lcn_end() == 0 ? "+" : "\u2013" + std::to_string(bundle.lcn_end()));
}

} // namespace

cv1::ValidateResponse validationOf(const State& state)
{
    cv1::ValidateResponse result;
    const Catalogue& catalogue = state.live;
    // Holds the first channel seen for each LCN. Channels are visited in id order, so the smaller
    // id is named as the holder.
    std::map<int, const cv1::Channel*> numbers;
    for (const auto& [id, channel] : catalogue.channels) {
        // Genre, short description and contract are checked only for channels that are in a bundle
        // and on air.
        const bool carried = !channel.bundle_id().empty();
        const bool onAir = channel.profile().status() == cv1::CHANNEL_STATUS_ON_AIR;
        if (carried && onAir && channel.profile().genre().empty())
            add(result, cv1::SEVERITY_ERROR, "genre_missing", objectType::channel, id,
                nameOf(channel) + " has no genre.");
        if (carried && onAir && channel.profile().description_short().en().empty())
            add(result, cv1::SEVERITY_ERROR, "short_description_missing", objectType::channel, id,
                nameOf(channel) + " has no short English description.");
        // An LCN of 0 or below counts as none, and both LCN checks skip it.
        if (channel.lcn() > 0) {
            // When the LCN is already held, emplace keeps the earlier channel, so each later
            // channel with that number gets its own collision error.
            const auto [held, fresh] = numbers.emplace(channel.lcn(), &channel);
            if (!fresh)
                add(result, cv1::SEVERITY_ERROR, "lcn_collision", objectType::channel, id,
                    "LCN " + std::to_string(channel.lcn()) + " is held by " + nameOf(*held->second) + " and "
                        + nameOf(channel) + ".");
            const auto bundle = catalogue.bundles.find(channel.bundle_id());
            // A channel whose bundle cannot be found is not range-checked. With range 100–199, LCN
            // 250 warns; with an open end, only LCNs below the start warn.
            if (bundle != catalogue.bundles.end()
                && (channel.lcn() < bundle->second.lcn_start()
                    || (bundle->second.lcn_end() != 0 && channel.lcn() > bundle->second.lcn_end())))
                add(result, cv1::SEVERITY_WARNING, "lcn_outside_range", objectType::channel, id,
                    nameOf(channel) + " holds LCN " + std::to_string(channel.lcn()) + ", outside the range of "
                        + bundle->second.label() + " (" + rangeOf(bundle->second) + ").");
        }
        const cv1::ContentCost& cost = channel.profile().content_cost();
        // The end date is compared as text, which orders YYYY-MM-DD dates correctly. An empty end
        // date is skipped. The warning carries an ack id built from the channel id.
        if (carried && onAir && !cost.end_date().empty() && cost.end_date() < "2027-01-01")
            add(result, cv1::SEVERITY_WARNING, "contract_ending", objectType::channel, id,
                nameOf(channel) + ": the contract with " + cost.licensor() + " ends on " + cost.end_date() + ".",
                "ack-contract-" + id);
    }
    for (const auto& [id, package] : catalogue.packages) {
        // A suggested price of exactly 0 warns, with an ack id built from the package id.
        if (package.suggested_price_centavos() == 0)
            add(result, cv1::SEVERITY_WARNING, "package_without_price", objectType::package, id,
                package.label() + " has no suggested price.", "ack-price-" + id);
    }
    // This feed warning is added on every run, whatever the catalogue holds. It is built without
    // add, so its warning is counted by hand below.
    cv1::Finding& feed = *result.add_findings();
    feed.set_severity(cv1::SEVERITY_WARNING);
    feed.set_code("epg_feed_late");
    feed.set_catalog_source("Sorvane EPG feed");
    feed.set_message("The programme guide feed was last read more than a day ago.");
    result.set_warning_count(result.warning_count() + 1);
    // Warnings never affect ok; a single error makes it false.
    result.set_ok(result.error_count() == 0);
    return result;
}

} // namespace quillane::devserver
