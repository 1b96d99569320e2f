/*
 * Fills a fresh State with development data: accounts, then a catalogue of bundles, channels,
 * logos and packages sized by SeedSize, then a month of audit history with three past exports.
 * After those come edits made since the last export and one pending export request built from the
 * diff they cause. seed runs these steps in a fixed order because each reads what the earlier ones
 * left. The history needs channels, the diff needs the baseline that the history sets, and the
 * request needs both the diff and the set of editors. Random choices come from fixed-seed
 * generators, so the same SeedSize gives the same choices on every run; only timestamps move with
 * now.
 */
#include "tools/devserver/Seed.h"

#include "tools/devserver/Audit.h"
#include "tools/devserver/Publishing.h"
#include "tools/devserver/Totp.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <array>
#include <cstdio>
#include <set>

namespace quillane::devserver {

namespace {

using namespace std::chrono_literals;

// A small generator with the same sequence on every platform.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint32_t next()
    {
        // One 64-bit linear congruential step. Unsigned overflow wraps modulo 2^64, which is
        // defined behaviour, so the sequence is the same on every platform.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Returns the top 31 bits, bits 33 to 63, so results lie in 0 to 2^31-1.
        return std::uint32_t(m_state >> 33);
    }
    // Reduces by modulo, so n must be positive; n of zero would divide by zero. For example,
    // below(4) yields 0 to 3.
    int below(int n) { return int(next() % std::uint32_t(n)); }
    // True when below(100) falls in 0 to percent-1, so chance(60) is true for 60 of the 100
    // outcomes.
    bool chance(int percent) { return below(100) < percent; }
    template <class T, size_t N>
    const T& pick(const std::array<T, N>& items) { return items[size_t(below(int(N)))]; }

private:
    std::uint64_t m_state;
};

// Same formatting as a one-integer snprintf into a 64-byte buffer; longer output is truncated.
std::string format(const char* pattern, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

constexpr std::array<const char*, 6> genres = {
    "urn:tva:metadata:cs:ContentCS:2010:1",     "urn:tva:metadata:cs:ContentCS:2010:3.1",
    "urn:tva:metadata:cs:ContentCS:2010:3.4",   "urn:tva:metadata:cs:ContentCS:2010:3.5.6",
    "urn:tva:metadata:cs:ContentCS:2010:4",     "urn:tva:metadata:cs:ContentCS:2010:5",
};
constexpr const char* unknownGenre = "urn:tva:metadata:cs:ContentCS:2010:3.6";

constexpr std::array<const char*, 20> namePrefixes = {
    "Kapuso", "Luzon",  "Visayas", "Mindanao", "Pinoy", "Manila", "Cebu",  "Davao",  "Island",    "Bayan",
    "Metro",  "Pacific", "Sunrise", "Coral",   "Harbor", "Tala",  "Bituin", "Alon", "Bahaghari", "Sinag",
};
constexpr std::array<const char*, 18> nameSuffixes = {
    "News",   "Sports", "Movies", "Kids",     "Drama", "Comedy", "Docs", "Music", "Life",
    "Living", "Cinema", "Action", "Classics", "Learning", "Plus", "One",  "Max",   "Central",
};
constexpr std::array<const char*, 6> licensors = {
    "Tala Media Inc.", "Pacific Rights Ltd.", "Bayan Broadcasting", "Coral Content Co.", "Island Pictures",
    "Harbor Sports Network",
};
constexpr std::array<const char*, 4> ratings = {"G", "PG", "SPG", "R-13"};
constexpr std::array<const char*, 3> kinds = {"satellite", "ip", "fibre"};
constexpr std::array<const char*, 5> areas = {"1339000000", "072217000", "112402000", "0403405000", "1380600000"};

// A range of channel numbers for one bundle. An end of 0 means the range is open upward. id and
// label are raw pointers, so their strings must outlive the shape.
struct BundleShape {
    const char* id;
    const char* label;
    cv1::BundleKind kind;
    int start;
    int end;
    std::int64_t price;
};

// The line-up used when exactly this many bundles are asked for. Its last range is open-ended.
constexpr std::array<BundleShape, 12> standardBundles = {{
    {"basic", "Basic", cv1::BUNDLE_KIND_BASE, 1, 99, 19900},
    {"news-plus", "News Plus", cv1::BUNDLE_KIND_ADDON, 100, 149, 4900},
    {"sports-max", "Sports Max", cv1::BUNDLE_KIND_ADDON, 150, 199, 14900},
    {"kids-zone", "Kids Zone", cv1::BUNDLE_KIND_ADDON, 200, 249, 5900},
    {"cinema-one", "Cinema One", cv1::BUNDLE_KIND_FILMS, 300, 399, 19900},
    {"discovery", "Discovery Pack", cv1::BUNDLE_KIND_ADDON, 400, 449, 6900},
    {"regional", "Regional", cv1::BUNDLE_KIND_BASE, 500, 599, 0},
    {"music-box", "Music Box", cv1::BUNDLE_KIND_ADDON, 600, 629, 2900},
    {"faith-family", "Faith & Family", cv1::BUNDLE_KIND_ADDON, 630, 659, 1900},
    {"premium-hd", "Premium HD", cv1::BUNDLE_KIND_ADDON, 700, 799, 24900},
    {"lifestyle", "Lifestyle", cv1::BUNDLE_KIND_ADDON, 800, 899, 3900},
    {"international", "International", cv1::BUNDLE_KIND_ADDON, 1000, 0, 9900},
}};

// A few colours of logo, shared by the channels that have one.
std::vector<std::pair<std::string, Asset>> makeLogos()
{
    // Six colours give six logos, which the channels share by cycling through them.
    const std::array<QColor, 6> colours = {QColor(0xc0392b), QColor(0x2980b9), QColor(0x27ae60),
                                           QColor(0x8e44ad), QColor(0xd35400), QColor(0x16a085)};
    std::vector<std::pair<std::string, Asset>> logos;
    int n = 0;
    for (const QColor& colour : colours) {
        QImage image(96, 54, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(colour);
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(QRectF(4, 4, 88, 46), 10, 10);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QRectF(36, 15, 24, 24));
        }
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        Asset asset{"image/png", buffer.data().toStdString()};
        // Logo ids are numbered from 01, in colour order.
        logos.emplace_back(format("asset-seed-%02d", ++n), std::move(asset));
    }
    return logos;
}

void seedAccounts(State& state, TimePoint now)
{
    for (const SeededAccount& seeded : seededAccounts()) {
        // The note text drives the seeding: any note containing "identity" also creates an
        // identity person.
        const bool identityOnly = seeded.note.find("identity") != std::string::npos;
        if (identityOnly) {
            Person person;
            person.person.set_id("person-" + seeded.username);
            person.person.set_username(seeded.username);
            person.person.set_display_name(seeded.username == "ivan"  ? "Ivan Reyes"
                                           : seeded.username == "nora" ? "Nora Santos"
                                                                       : "Felix Cruz");
            person.person.set_state(iv1::PERSON_STATE_ACTIVE);
            // One of the identity people is seeded without second-factor enrolment and is marked
            // as still needing it.
            person.person.set_second_factor_enrolled(seeded.username != "felix");
            *person.person.mutable_created_at() = timestampOf(now - 24h * 200);
            person.person.set_version(1);
            person.person.set_operator_id("op-metro");
            person.password = PasswordDigest::of(seeded.password);
            person.needsEnrolment = seeded.username == "felix";
            if (!seeded.roles.empty())
                person.consoleUser = seeded.username;
            state.people[seeded.username] = std::move(person);
            // A person with no console roles gets no console account.
            if (seeded.roles.empty())
                continue;
        }
        Account account;
        cv1::User& user = account.user;
        user.set_username(seeded.username);
        for (cv1::Role role : seeded.roles)
            user.add_roles(role);
        user.set_disabled(seeded.note.find("disabled") != std::string::npos);
        *user.mutable_created_at() = timestampOf(now - 24h * 180);
        // Two of the seeded accounts get no last-login time, as if they had never signed in.
        if (seeded.username != "sam" && seeded.username != "tess")
            *user.mutable_last_login_at() = timestampOf(now - 24h * 2);
        if (identityOnly) {
            user.set_source("identity");
            user.set_identity_linked(true);
            user.set_local_login_off(true);
            user.set_display_name(state.people[seeded.username].person.display_name());
        }
        account.password = PasswordDigest::of(seeded.password);
        // Every account whose note mentions a second factor shares the development TOTP secret;
        // currentCode relies on this.
        if (seeded.note.find("second factor") != std::string::npos) {
            account.totpSecret = developmentTotpSecret();
            user.set_totp_enabled(true);
        }
        state.accounts[seeded.username] = std::move(account);
    }
}

cv1::Channel makeChannel(Rng& rng, int index, TimePoint now)
{
    cv1::Channel channel;
    channel.set_id(format("ch-%05d", index + 1));
    channel.set_version(1 + rng.below(4));
    // There are 20 prefixes and 18 suffixes, so 360 combinations. Index 21 takes prefix 1 and
    // suffix 1. Index 365 takes prefix 5 and suffix 0 and appends " 2", since 365/360+1 is 2.
    const int combos = int(namePrefixes.size() * nameSuffixes.size());
    std::string name = std::string(namePrefixes[size_t(index % int(namePrefixes.size()))]) + " "
        + nameSuffixes[size_t((index / int(namePrefixes.size())) % int(nameSuffixes.size()))];
    if (index >= combos)
        name += " " + std::to_string(index / combos + 1);

    cv1::ChannelProfile& profile = *channel.mutable_profile();
    profile.set_display_name(name);
    // The short name is the first 16 characters of the full name.
    profile.set_short_name(name.substr(0, 16));
    profile.mutable_description_short()->set_en(name + ": around the clock.");
    profile.mutable_description_short()->set_tl(name + ": buong araw.");
    profile.mutable_description_long()->set_en("The best of " + name + ", every day of the week.");
    // Every channel whose index is 41 modulo 97 gets the genre that is not in the genres list. The
    // ternary then skips pick, so these channels draw one random number fewer.
    profile.set_genre(index % 97 == 41 ? unknownGenre : rng.pick(genres));
    profile.add_languages("en");
    if (rng.chance(60))
        profile.add_languages("tl");
    if (rng.chance(15))
        profile.add_languages("ceb");
    profile.set_content_rating(rng.pick(ratings));
    // A draw of 0 gives must-carry (1 in 10), 1 to 4 give free (4 in 10), and 5 to 9 give pay (5
    // in 10).
    const int carriage = rng.below(10);
    profile.set_carriage_class(carriage == 0 ? cv1::CARRIAGE_CLASS_MUST_CARRY
                               : carriage < 5 ? cv1::CARRIAGE_CLASS_FREE
                                              : cv1::CARRIAGE_CLASS_PAY);
    cv1::ContentCost& cost = *profile.mutable_content_cost();
    cost.set_licensor(rng.pick(licensors));
    cost.set_contract_ref(format("LC-2026-%04d", index + 1));
    cost.set_start_date("2025-01-01");
    // Channels with index 7 modulo 53 get the earlier contract end date.
    cost.set_end_date(index % 53 == 7 ? "2026-12-31" : "2028-06-30");
    // Draws 1 to 3, so enum value 0 is never used.
    cost.set_fee_model(cv1::FeeModel(1 + rng.below(3)));
    // 50 to 2049 whole units times 100, so 5000 to 204900 centavos.
    cost.set_amount_centavos(std::int64_t(50 + rng.below(2000)) * 100);
    if (rng.chance(20))
        profile.mutable_territory()->add_include_psgc(rng.pick(areas));
    if (rng.chance(5))
        profile.mutable_territory()->add_exclude_psgc(rng.pick(areas));
    profile.mutable_rights()->set_dvr(rng.chance(70));
    profile.mutable_rights()->set_start_over(rng.chance(50));
    profile.mutable_rights()->set_catch_up(rng.chance(40));
    profile.set_epg_source_id(format("epg-%05d", index + 1));
    // Requested, suspended and retired each get 1 draw in 20; on air takes the other 17.
    const int status = rng.below(20);
    profile.set_status(status == 0 ? cv1::CHANNEL_STATUS_REQUESTED
                       : status == 1 ? cv1::CHANNEL_STATUS_SUSPENDED
                       : status == 2 ? cv1::CHANNEL_STATUS_RETIRED
                                     : cv1::CHANNEL_STATUS_ON_AIR);

    cv1::ChannelTechnical& technical = *channel.mutable_technical();
    technical.set_kind(rng.pick(kinds));
    technical.set_source_group(format("SG-%d", 1 + rng.below(12)));
    technical.set_encoder_host(format("enc-%02d.headend.quillane.test", 1 + rng.below(24)));
    technical.set_definition(rng.chance(60) ? cv1::SOURCE_DEFINITION_HD : cv1::SOURCE_DEFINITION_SD);
    technical.set_row_index(1 + rng.below(40));
    technical.set_tsi(100 + rng.below(900));

    *channel.mutable_updated_at() = timestampOf(now - 24h * (10 + rng.below(100)));
    channel.set_updated_by(rng.chance(50) ? "carlo" : "olivia");
    return channel;
}

// Fills labels only for generated shapes, whose id and label point into it, so the caller must
// keep labels alive as long as the shapes.
std::vector<BundleShape> bundleShapes(int count, std::vector<std::string>& labels)
{
    std::vector<BundleShape> shapes;
    if (count == int(standardBundles.size()))
        return {standardBundles.begin(), standardBundles.end()};
    // Equal spans with one spare number after each range.
    const int span = std::max(3, 9000 / std::max(1, count));
    // The reserve is required: the shapes hold c_str pointers into these strings, and a
    // reallocation would move the strings and leave those pointers dangling.
    labels.reserve(size_t(count) * 2);
    for (int i = 0; i < count; ++i) {
        labels.push_back(format("bundle-%03d", i + 1));
        const std::string& id = labels.back();
        labels.push_back(format("Bundle %03d", i + 1));
        const std::string& label = labels.back();
        const int start = 1 + i * span;
        const bool last = i == count - 1;
        // Every fifth bundle is a base bundle. Prices cycle through 1000 to 20000 centavos, and
        // the last range is left open.
        shapes.push_back({id.c_str(), label.c_str(), i % 5 == 0 ? cv1::BUNDLE_KIND_BASE : cv1::BUNDLE_KIND_ADDON,
                          start, last ? 0 : start + span - 2, std::int64_t(1 + i % 20) * 1000});
    }
    return shapes;
}

bool inAnyRange(const std::vector<BundleShape>& shapes, int n)
{
    for (const BundleShape& shape : shapes) {
        // An end of 0 matches every number from start upward.
        if (n >= shape.start && (shape.end == 0 || n <= shape.end))
            return true;
    }
    return false;
}

void seedCatalogue(State& state, const SeedSize& size, TimePoint now)
{
    // A fixed seed, so the catalogue's random choices repeat on every run.
    Rng rng(20260101);
    // Owns the strings that generated shapes point to, so it must live as long as shapes.
    std::vector<std::string> labelStore;
    const std::vector<BundleShape> shapes = bundleShapes(size.bundles, labelStore);
    for (const BundleShape& shape : shapes) {
        cv1::Bundle bundle;
        bundle.set_id(shape.id);
        bundle.set_version(1 + rng.below(3));
        bundle.set_label(shape.label);
        bundle.set_kind(shape.kind);
        bundle.set_lcn_start(shape.start);
        bundle.set_lcn_end(shape.end);
        bundle.set_price_centavos(shape.price);
        if (rng.chance(40))
            bundle.set_key_group_note(format("Key group KG-%d", 1 + rng.below(9)));
        *bundle.mutable_updated_at() = timestampOf(now - 24h * (20 + rng.below(60)));
        bundle.set_updated_by("olivia");
        state.live.bundles[bundle.id()] = bundle;
    }

    const auto logos = makeLogos();
    for (const auto& [id, asset] : logos)
        state.assets[id] = asset;

    // Numbers no range holds, for the few stray channels: the highest free
    // ones, so that the low gaps stay free for new ranges.
    std::vector<int> strays;
    // Scans down from 9999 for up to three numbers outside every range. With the standard bundles,
    // everything from 1000 up is taken, so the strays are 999, 998 and 997. They are stored in
    // descending order, so back() hands out 997 first.
    for (int n = 9999; n >= 1 && strays.size() < 3; --n) {
        if (!inAnyRange(shapes, n))
            strays.push_back(n);
    }

    std::vector<int> nextNumber;
    // The next free number in each bundle's range, in the same order as shapes.
    for (const BundleShape& shape : shapes)
        nextNumber.push_back(shape.start);
    for (int i = 0; i < size.channels; ++i) {
        cv1::Channel channel = makeChannel(rng, i, now);
        // Indexes 3, 10, 17 and so on get a logo, cycling through the logos by index.
        if (i % 7 == 3) {
            const auto& [assetId, asset] = logos[size_t(i) % logos.size()];
            cv1::Logo& logo = *channel.add_logos();
            logo.set_variant(cv1::LOGO_VARIANT_COLOUR);
            logo.set_asset_id(assetId);
            logo.set_mime_type(asset.mimeType);
            logo.set_size_bytes(std::int64_t(asset.bytes.size()));
        }
        // Every channel with index 5 modulo 8 is left without a bundle or number.
        const bool unbundled = i % 8 == 5;
        if (!unbundled && !shapes.empty()) {
            // Channels are dealt round-robin across the bundles.
            const size_t b = size_t(i) % shapes.size();
            channel.set_bundle_id(shapes[b].id);
            const bool unnumbered = i % 11 == 10;
            // A bounded range that has run out stops giving numbers. An open range never fills.
            const bool full = shapes[b].end != 0 && nextNumber[b] > shapes[b].end;
            if (!unnumbered && !full)
                channel.set_lcn(nextNumber[b]++);
            // Indexes 13, 110, 207 and so on replace their number with a stray outside every range
            // but keep their bundle. A number already taken from nextNumber for such a channel
            // stays unused.
            if (i > 0 && i % 97 == 13 && !strays.empty()) {
                channel.set_lcn(strays.back());
                strays.pop_back();
            }
        }
        state.live.channels[channel.id()] = std::move(channel);
    }

    // Package templates.
    auto addPackage = [&](const std::string& id, const std::string& label, std::vector<std::string> bundles,
                          cv1::PackageKind kind, std::int64_t price) {
        cv1::PackageTemplate package;
        package.set_id(id);
        package.set_version(1 + rng.below(3));
        package.set_label(label);
        for (const std::string& bundle : bundles) {
            if (state.live.bundles.count(bundle))
                package.add_bundle_ids(bundle);
        }
        package.set_kind(kind);
        package.set_suggested_price_centavos(price);
        *package.mutable_updated_at() = timestampOf(now - 24h * (15 + rng.below(40)));
        package.set_updated_by("mika");
        state.live.packages[id] = package;
    };
    // The named packages only make sense for the standard bundle ids, so they are added only when
    // those are the bundles.
    if (size.bundles == int(standardBundles.size())) {
        addPackage("pkg-starter", "Starter", {"basic"}, cv1::PACKAGE_KIND_BASE, 29900);
        addPackage("pkg-family", "Family", {"basic", "kids-zone", "faith-family"}, cv1::PACKAGE_KIND_BASE, 49900);
        addPackage("pkg-sports", "Sports Fan", {"basic", "sports-max", "news-plus"}, cv1::PACKAGE_KIND_BASE, 59900);
        addPackage("pkg-cinema", "Cinema Add-on", {"cinema-one", "premium-hd"}, cv1::PACKAGE_KIND_ADDON, 19900);
        addPackage("pkg-world", "World Add-on", {"international", "discovery"}, cv1::PACKAGE_KIND_ADDON, 0);
        std::vector<std::string> all;
        for (const BundleShape& shape : shapes)
            all.push_back(shape.id);
        addPackage("pkg-complete", "Complete", all, cv1::PACKAGE_KIND_BASE, 149900);
    } else {
        // One package per 15 bundles, and at least one. Package p takes bundles p, p+step and so
        // on, with step 7+p%5: for p=2 that is 2, 11, 20. The price is (p%4)*9900, so every fourth
        // package costs 0.
        for (int p = 0; p < std::max(1, size.bundles / 15); ++p) {
            std::vector<std::string> bundles;
            for (size_t b = size_t(p); b < shapes.size(); b += size_t(7 + p % 5))
                bundles.push_back(shapes[b].id);
            addPackage(format("pkg-%03d", p + 1), format("Package %03d", p + 1), bundles,
                       p % 3 == 0 ? cv1::PACKAGE_KIND_BASE : cv1::PACKAGE_KIND_ADDON, std::int64_t(p % 4) * 9900);
        }
    }

    // Device counts, for every package but the last.
    cv1::GetPackageUsageResponse& usage = state.usage;
    usage.set_usage_known(true);
    *usage.mutable_as_of() = timestampOf(now - 2h);
    usage.set_note("Counted nightly from the activation service.");
    size_t counted = 0;
    for (const auto& [id, package] : state.live.packages) {
        // Counts packages as they are visited and stops before the last one, which therefore has
        // no usage entry.
        if (++counted == state.live.packages.size())
            break;
        cv1::PackageHolders& holders = *usage.add_packages();
        holders.set_package_id(id);
        // Each package total is the sum of its three operators' counts.
        for (const char* op : {"op-metro", "op-north", "op-south"}) {
            cv1::HolderCount& count = *holders.add_operators();
            count.set_operator_id(op);
            count.set_active(1000 + rng.below(20000));
            count.set_suspended(rng.below(800));
            count.set_dormant(rng.below(1500));
            holders.set_active(holders.active() + count.active());
            holders.set_suspended(holders.suspended() + count.suspended());
            holders.set_dormant(holders.dormant() + count.dormant());
        }
    }
}

void seedHistory(State& state, TimePoint now)
{
    // A generator separate from the catalogue's, so history draws do not shift the catalogue's
    // random choices.
    Rng rng(777);
    // A few hundred past changes of channels and bundles.
    std::vector<const cv1::Channel*> channels;
    for (const auto& [id, channel] : state.live.channels)
        channels.push_back(&channel);
    const std::array<const char*, 4> editors = {"carlo", "mika", "olivia", "ivan"};
    for (int i = 0; i < 320 && !channels.empty(); ++i) {
        // Entries start 30 days back at 130-minute steps. The 320th lands 319*130 = 41470 minutes,
        // about 28.8 days, later, so all fall before now.
        const TimePoint when = now - 24h * 30 + std::chrono::minutes(i * 130);
        const cv1::Channel& after = *channels[size_t(rng.below(int(channels.size())))];
        cv1::Channel before = after;
        // The before-image's version is one lower, but never below 1.
        before.set_version(std::max<std::int64_t>(1, after.version() - 1));
        const std::string user = editors[size_t(rng.below(int(editors.size())))];
        // Every ninth entry, starting at 4, is an assignment whose before-image has the number one
        // higher; the rest are profile edits.
        if (i % 9 == 4) {
            before.set_lcn(after.lcn() + 1);
            recordAudit(state, when, user, "channel.assign", objectType::channel, after.id(), &before, &after);
        } else {
            // The before-image's short name gains a trailing space, so each profile entry shows a
            // real difference.
            before.mutable_profile()->set_short_name(after.profile().short_name() + " ");
            recordAudit(state, when, user, "channel.update_profile", objectType::channel, after.id(), &before,
                        &after);
        }
    }

    // Three past exports; the last one is the baseline.
    const std::array<const char*, 3> exporters = {"olivia", "enzo", "olivia"};
    for (int i = 0; i < 3; ++i) {
        cv1::Export done;
        done.set_id(format("exp-%04d", state.nextExportNumber++));
        *done.mutable_created_at() = timestampOf(now - 24h * (21 - 7 * i));
        done.set_created_by(exporters[size_t(i)]);
        done.set_path("/srv/quillane/exports/" + done.id() + ".tar.gz");
        done.set_note(i == 0 ? "Quarterly line-up" : i == 1 ? "Sports Max renumbering" : "New regional channels");
        // Each export records the counts of the current catalogue.
        done.set_channel_count(int(state.live.channels.size()));
        done.set_bundle_count(int(state.live.bundles.size()));
        done.set_package_count(int(state.live.packages.size()));
        recordAudit(state, now - 24h * (21 - 7 * i), done.created_by(), "export.create", objectType::exportType,
                    done.id(), nullptr, &done);
        state.exports.push_back(done);
    }
    // The baseline is taken before seedPendingEdits, so those edits make up the diff. Its date
    // matches the third export.
    state.baseline = state.live;
    state.baselineAt = now - 24h * 7;
}

// Edits made after the last export, so that the diff has something to show,
// including changes of what subscribers can watch.
void seedPendingEdits(State& state, TimePoint now)
{
    // Each edit keeps a before-image, bumps the version, logs the change and adds the editor to
    // state.editors, which later decides who may not approve.
    auto edit = [&](cv1::Channel& channel, const std::string& user, const char* action, auto&& change) {
        const cv1::Channel before = channel;
        change(channel);
        channel.set_version(channel.version() + 1);
        *channel.mutable_updated_at() = timestampOf(now - 24h);
        channel.set_updated_by(user);
        recordAudit(state, now - 24h, user, action, objectType::channel, channel.id(), &before, &channel);
        state.editors.insert(user);
    };
    auto& channels = state.live.channels;
    // With fewer than 10 channels there are no pending edits. The iterator moves ahead 2 and then
    // 4 more places, so a smaller map could run past its end.
    if (channels.size() < 10)
        return;
    auto it = channels.begin();
    std::advance(it, 2);
    // The third channel in map order.
    edit(it->second, "carlo", "channel.update_profile", [](cv1::Channel& c) {
        c.mutable_profile()->set_display_name(c.profile().display_name() + " HD");
    });
    // A channel leaves its bundle: what subscribers can watch changes.
    auto leaving = std::next(it);
    // Skips ahead to the first channel after it that still has a bundle.
    while (leaving != channels.end() && leaving->second.bundle_id().empty())
        ++leaving;
    if (leaving != channels.end()) {
        edit(leaving->second, "carlo", "channel.assign", [](cv1::Channel& c) {
            c.clear_bundle_id();
            c.set_lcn(0);
        });
    }
    // Now 6 places from the start, the seventh channel.
    std::advance(it, 4);
    edit(it->second, "mika", "channel.update_profile", [](cv1::Channel& c) {
        // Raises the content cost by 25000 centavos.
        c.mutable_profile()->mutable_content_cost()->set_amount_centavos(c.profile().content_cost().amount_centavos()
                                                                         + 25000);
    });
    // Two channels on air without a genre: errors to fix before an export.
    int cleared = 0;
    for (auto& [id, channel] : channels) {
        if (cleared == 2)
            break;
        // The ids are zero-padded, so string comparison follows numeric order: only ch-00021 and
        // later qualify.
        if (channel.profile().status() == cv1::CHANNEL_STATUS_ON_AIR && !channel.bundle_id().empty()
            && channel.id() > "ch-00020") {
            edit(channel, "carlo", "channel.update_profile", [](cv1::Channel& c) { c.mutable_profile()->clear_genre(); });
            ++cleared;
        }
    }
}

void seedRequest(State& state, TimePoint now)
{
    // Built from the diff after the pending edits, so the request's hash matches the live
    // catalogue as seeded.
    const cv1::DiffResponse diff = diffOf(state);
    cv1::PendingExport request;
    request.set_id(format("req-%04d", state.nextRequestNumber++));
    request.set_diff_hash(diff.diff_hash());
    request.set_requested_by("enzo");
    *request.mutable_requested_at() = timestampOf(now - 3h);
    *request.mutable_impact() = diff.impact();
    *request.mutable_access_changes() = diff.access_changes();
    request.set_state(cv1::EXPORT_REQUEST_STATE_PENDING);
    request.set_note("Regional fixes for the weekend");
    *request.mutable_excluded_approvers() = {state.editors.begin(), state.editors.end()};
    if (!state.editors.count("enzo"))
        request.add_excluded_approvers("enzo");
    recordAudit(state, now - 3h, "enzo", "export_request.create", objectType::exportRequest, request.id(), nullptr,
                &request);
    state.requests.push_back(std::move(request));
}

} // namespace

// A function-local static, built once on first call and shared. Substrings of each note
// ("identity", "disabled", "second factor") steer what seedAccounts creates.
const std::vector<SeededAccount>& seededAccounts()
{
    static const std::vector<SeededAccount> accounts = {
        {"olivia", "olivia-dev-pass", {cv1::ROLE_OWNER}, ""},
        {"carlo", "carlo-dev-pass", {cv1::ROLE_CATALOGUE}, ""},
        {"mika", "mika-dev-pass", {cv1::ROLE_COMMERCIAL}, ""},
        {"enzo", "enzo-dev-pass", {cv1::ROLE_ENGINEER}, ""},
        {"sofia", "sofia-dev-pass", {cv1::ROLE_ENGINEER, cv1::ROLE_CATALOGUE}, "second factor"},
        {"vera", "vera-dev-pass", {cv1::ROLE_VIEWER}, ""},
        {"sam", "sam-dev-pass", {cv1::ROLE_SCHEDULER}, ""},
        {"tess", "tess-dev-pass", {cv1::ROLE_TENANT_VIEWER, cv1::ROLE_TENANT_ENGINEER, cv1::ROLE_TENANT_OWNER}, ""},
        {"dina", "dina-dev-pass", {cv1::ROLE_CATALOGUE}, "disabled"},
        {"ivan", "ivan-dev-pass", {cv1::ROLE_CATALOGUE, cv1::ROLE_COMMERCIAL}, "identity"},
        {"nora", "nora-dev-pass", {}, "identity, no console role"},
        {"felix", "felix-dev-pass", {cv1::ROLE_VIEWER}, "identity, must finish sign-in there"},
    };
    return accounts;
}

// Only accounts whose note mentions a second factor get a code. All of them share the development
// secret, so they share the same code at any moment.
std::optional<std::string> currentCode(const std::string& username, std::chrono::system_clock::time_point now)
{
    for (const SeededAccount& account : seededAccounts()) {
        if (account.username == username && account.note.find("second factor") != std::string::npos)
            return totpCode(developmentTotpSecret(), now);
    }
    return std::nullopt;
}

// Each step reads what the earlier ones left, so this order must be kept.
void seed(State& state, const SeedSize& size, TimePoint now)
{
    seedAccounts(state, now);
    seedCatalogue(state, size, now);
    seedHistory(state, now);
    seedPendingEdits(state, now);
    seedRequest(state, now);
}

} // namespace quillane::devserver
