/*
 * Holds the catalogue's channels, bundles and packages in held lists. Three serial loads that
 * share one stamp clock feed these lists, and every write goes to the server through the
 * ConsoleApi. Each write awaits its answer and checks through a QPointer that the store still
 * exists, throwing storeGone() if it does not. It then either puts the returned channels into the
 * list, pinning them under a fresh stamp, or reloads the bundle or package list. Reads such as
 * filtered() and numberIndex() are built lazily from the channel list and cached per list
 * revision.
 */
#include "console/state/CatalogStore.h"

#include "rpc/RpcCall.h"

#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace quillane {

namespace {

// The channels of `reply` as a list. A list long enough to be freed off the
// event loop is also made off it, on a worker thread: filling the list of a
// 20,000-channel catalogue writes megabytes of fresh memory, tens of
// milliseconds of page faults that the event loop must not wait for.
QCoro::Task<ChannelList> channelListOf(cv1::ListChannelsResponse reply)
{
    // Below releaseElsewhereFrom channels, the list is built on the calling thread, because a
    // short list costs little.
    if (size_t(reply.channels_size()) < releaseElsewhereFrom)
        co_return listFrom(std::move(*reply.mutable_channels()));
    // The reply and the handoff are shared pointers, so the worker's lambda keeps both alive even
    // if this coroutine is destroyed first. The worker posts the finished list, and wait() yields
    // it here.
    auto held = std::make_shared<cv1::ListChannelsResponse>(std::move(reply));
    auto made = std::make_shared<rpc::Handoff<ChannelList>>();
    QThreadPool::globalInstance()->start([held, made] { made->post(listFrom(std::move(*held->mutable_channels()))); });
    co_return co_await made->wait();
}

QCoro::Task<ChannelList> loadChannels(ConsoleApi& api)
{
    // The whole list at once, unfiltered; the console filters locally.
    co_return co_await channelListOf(co_await api.listChannels(cv1::ListChannelsRequest()));
}

QCoro::Task<BundleList> loadBundles(ConsoleApi& api)
{
    co_return makeList(co_await api.listBundles());
}

QCoro::Task<PackageList> loadPackages(ConsoleApi& api)
{
    co_return makeList(co_await api.listPackages());
}

// Keeps the failure of `outcome` when it ended before the one kept so far.
template <class Outcome>
void keepFirstFailure(std::optional<std::pair<quint64, ApiError>>& first, const Outcome& outcome)
{
    // The outcome with the lower endStamp ended first. For example, if channels failed at stamp 7
    // and packages at stamp 5, the packages' failure is kept.
    if (outcome.failure && (!first || outcome.endStamp < first->first))
        first.emplace(outcome.endStamp, *outcome.failure);
}

template <class T>
std::optional<T> firstWithId(const std::vector<T>& list, const QString& id)
{
    // The id is converted to UTF-8 once, not once per item compared.
    const std::string key = utf8(id);
    const auto it = std::find_if(list.begin(), list.end(), [&](const T& item) { return item.id() == key; });
    if (it == list.end())
        return std::nullopt;
    return *it;
}

// Replaces every channel of `list` that `replies` carries (matched by id);
// never adds one. The list is copied at most once, and only when a reader
// holds it.
template <class Replies>
void replaceChannels(HeldList<cv1::Channel>& list, const Replies& replies)
{
    if (replies.empty())
        return;
    // Find the places first: a reply that matches nothing must not cost a copy.
    std::vector<std::pair<size_t, const cv1::Channel*>> places;
    const std::vector<cv1::Channel>& stored = *list.list();
    // With a single reply, a plain scan avoids building a map. Every stored entry with that id is
    // replaced, so duplicates in the list all change.
    if (replies.size() == 1) {
        for (size_t i = 0; i < stored.size(); ++i) {
            if (stored[i].id() == replies[0].id())
                places.emplace_back(i, &replies[0]);
        }
    } else {
        std::unordered_map<std::string_view, const cv1::Channel*> byId;
        // If two replies carry the same id, the later one overwrites the earlier in the map, so
        // the last reply wins.
        for (const cv1::Channel& reply : replies)
            byId[reply.id()] = &reply;
        for (size_t i = 0; i < stored.size(); ++i) {
            const auto it = byId.find(stored[i].id());
            if (it != byId.end())
                places.emplace_back(i, it->second);
        }
    }
    if (places.empty())
        return;
    std::vector<cv1::Channel>& edited = list.edit();
    for (const auto& [position, reply] : places)
        edited[position] = *reply;
}

} // namespace

CatalogStore::CatalogStore(ConsoleApi& api, QObject* parent)
    : Observable(parent)
    , m_api(api)
    , m_channelLoads(m_clock, [this] { return loadChannels(m_api); })
    , m_bundleLoads(m_clock, [this] { return loadBundles(m_api); })
    , m_packageLoads(m_clock, [this] { return loadPackages(m_api); })
{
}

QCoro::Task<> CatalogStore::reloadAll(ReloadOptions options)
{
    QPointer<CatalogStore> self(this);
    // A quiet reload leaves m_loading and listeners alone at the start. It still clears the old
    // error and notifies at the end.
    if (!options.quiet)
        m_loading = true;
    m_error.reset();
    if (!options.quiet)
        notify();

    // All three loads are requested before any is awaited, so none waits on another to be asked
    // for. Awaiting them in order only delays reading their outcomes.
    auto channelsLoad = m_channelLoads.request();
    auto bundlesLoad = m_bundleLoads.request();
    auto packagesLoad = m_packageLoads.request();
    const auto channels = co_await std::move(channelsLoad);
    // When the store is destroyed while a load is awaited, the coroutine ends without touching any
    // member.
    if (!self)
        co_return;
    const auto bundles = co_await std::move(bundlesLoad);
    if (!self)
        co_return;
    const auto packages = co_await std::move(packagesLoad);
    if (!self)
        co_return;

    // The three lists are replaced together or not at all; a list that a
    // later request has replaced meanwhile stays. The failure shown is the
    // one that arrived first.
    std::optional<std::pair<quint64, ApiError>> failure;
    keepFirstFailure(failure, channels);
    keepFirstFailure(failure, bundles);
    keepFirstFailure(failure, packages);
    // A single failure keeps all three lists as they were, and m_loaded keeps its previous value.
    if (failure) {
        m_error = failure->second;
    } else {
        offerOutcome(m_channels, channels);
        offerOutcome(m_bundles, bundles);
        offerOutcome(m_packages, packages);
        m_loaded = true;
    }
    m_loading = false;
    notify();
}

QCoro::Task<> CatalogStore::reloadObjectType(QString type)
{
    QPointer<CatalogStore> self(this);
    // Any other object type is ignored without a load or a notification.
    if (type != QLatin1String("channel") && type != QLatin1String("bundle")
        && type != QLatin1String("package"))
        co_return;
    std::optional<ApiError> failure;
    if (type == QLatin1String("package")) {
        const auto packages = co_await m_packageLoads.request();
        if (!self)
            co_return;
        failure = packages.failure;
        offerOutcome(m_packages, packages);
    } else {
        // A bundle change can move channels too: bundles first, then channels.
        if (type == QLatin1String("bundle")) {
            const auto bundles = co_await m_bundleLoads.request();
            if (!self)
                co_return;
            failure = bundles.failure;
            offerOutcome(m_bundles, bundles);
        }
        // A failed bundle load skips the channel load, so only the first failure is recorded.
        if (!failure) {
            const auto channels = co_await m_channelLoads.request();
            if (!self)
                co_return;
            failure = channels.failure;
            offerOutcome(m_channels, channels);
        }
    }
    // A successful reload of one type leaves an earlier failure shown.
    if (failure)
        m_error = std::move(failure);
    notify();
}

QCoro::Task<cv1::Channel> CatalogStore::reloadChannel(QString id)
{
    QPointer<CatalogStore> self(this);
    cv1::Channel channel = co_await m_api.getChannel(id);
    // Throwing instead of returning, because the caller awaits a channel and there is no store
    // left to hold it.
    if (!self)
        throw storeGone();
    put(channel);
    co_return channel;
}

QCoro::Task<> CatalogStore::loadUsage()
{
    QPointer<CatalogStore> self(this);
    cv1::GetPackageUsageResponse usage;
    try {
        usage = co_await m_api.getPackageUsage();
    } catch (...) {
        usage = cv1::GetPackageUsageResponse();
        usage.set_note("device counts unavailable");
    }
    if (!self)
        co_return;
    m_usage = std::move(usage);
    notify();
}

CatalogStore::ChannelCache& CatalogStore::channelCache() const
{
    // A new channel-list revision throws away the search index and every cached answer, since
    // their positions refer to the old list.
    if (m_channelCache.revision != m_channels.revision()) {
        m_channelCache = ChannelCache();
        m_channelCache.revision = m_channels.revision();
    }
    return m_channelCache;
}

std::vector<const cv1::Channel*> CatalogStore::filtered() const
{
    const std::vector<cv1::Channel>& list = *channels();
    ChannelCache& cache = channelCache();
    if (!cache.search)
        cache.search.emplace(list);
    // The smallest answer that these filters narrow (the same filters
    // narrow their own answer).
    auto from = cache.answers.end();
    // Finds the cached answer with the fewest positions whose filters the current ones narrow. For
    // example, typing "bb" after "b" picks the answer for "b".
    for (auto it = cache.answers.begin(); it != cache.answers.end(); ++it) {
        if (narrows(m_filters, it->first) && (from == cache.answers.end() || it->second.size() < from->second.size()))
            from = it;
    }
    std::vector<quint32> positions;
    // When the two narrow each other, the filters are the same in effect: same flags and the same
    // trimmed, lower-cased text. Their positions are reused without any search, and the entry is
    // moved to the front.
    if (from != cache.answers.end() && narrows(from->first, m_filters)) {
        positions = std::move(from->second);
        cache.answers.erase(from);
    } else {
        positions = matchingPositions(list, *cache.search, m_filters,
                                      from != cache.answers.end() ? &from->second : nullptr);
    }
    std::vector<const cv1::Channel*> result;
    result.reserve(positions.size());
    for (const quint32 position : positions)
        result.push_back(&list[position]);
    // At most 8 answers are kept, newest at the front, and the oldest is dropped first.
    constexpr size_t keptAnswers = 8;
    cache.answers.emplace_front(m_filters, std::move(positions));
    if (cache.answers.size() > keptAnswers)
        cache.answers.pop_back();
    return result;
}

void CatalogStore::setFilters(ChannelFilterChange change)
{
    // Only the parts the change carries are replaced. The call notifies even when the change
    // carries nothing.
    if (change.text)
        m_filters.text = std::move(*change.text);
    if (change.unbundledOnly)
        m_filters.unbundledOnly = *change.unbundledOnly;
    if (change.carriage.given())
        m_filters.carriage = change.carriage.value();
    if (change.bundle.given())
        m_filters.bundle = change.bundle.value();
    notify();
}

std::optional<cv1::Channel> CatalogStore::channelById(const QString& id) const
{
    return firstWithId(*channels(), id);
}

std::optional<cv1::Bundle> CatalogStore::bundleById(const QString& id) const
{
    return firstWithId(*bundles(), id);
}

std::optional<cv1::PackageTemplate> CatalogStore::packageById(const QString& id) const
{
    return firstWithId(*packages(), id);
}

std::optional<cv1::PackageHolders> CatalogStore::holdersOf(const QString& packageId) const
{
    // Unknown usage gives none. Known usage that does not list the package gives an empty holders
    // entry with its id, meaning the package is held by nobody.
    if (!m_usage || !m_usage->usage_known())
        return std::nullopt;
    const std::string key = utf8(packageId);
    for (const cv1::PackageHolders& holders : m_usage->packages()) {
        if (holders.package_id() == key)
            return holders;
    }
    cv1::PackageHolders none;
    none.set_package_id(key);
    return none;
}

std::optional<qint64> CatalogStore::nextFreeLcn(const cv1::Bundle& bundle) const
{
    return quillane::nextFreeLcn(*channels(), bundle);
}

RenumberPlan CatalogStore::planFor(const cv1::Bundle& bundle) const
{
    return RenumberPlan(channels(), bundle);
}

RangeCheck CatalogStore::checkRange(const std::optional<cv1::Bundle>& bundle, qint64 start, qint64 end,
                                    bool moveChannels) const
{
    return checkBundleRange(bundle, *bundles(), numberIndex(), start, end, moveChannels);
}

qsizetype CatalogStore::numberedCount(const cv1::Bundle& bundle) const
{
    return qsizetype(numberIndex().numberedOf(bundle.id()).size());
}

const ChannelNumberIndex& CatalogStore::numberIndex() const
{
    // The index is built once. After that, follow() brings it up to each new revision instead of
    // rebuilding it.
    if (!m_numberIndex)
        m_numberIndex.emplace(*channels());
    else if (m_numberIndexRevision != m_channels.revision())
        m_numberIndex->follow(*channels());
    m_numberIndexRevision = m_channels.revision();
    return *m_numberIndex;
}

QCoro::Task<cv1::Channel> CatalogStore::saveProfile(cv1::Channel channel, cv1::ChannelProfile profile)
{
    QPointer<CatalogStore> self(this);
    cv1::Channel saved = co_await m_api.updateChannelProfile(qs(channel.id()), channel.version(),
                                                             std::move(profile));
    if (!self)
        throw storeGone();
    put(saved);
    co_return saved;
}

QCoro::Task<cv1::Channel> CatalogStore::assign(cv1::Channel channel, QString bundleId, qint64 lcn)
{
    QPointer<CatalogStore> self(this);
    // The number is converted before the request is made, so a number the wire cannot carry is
    // refused before anything is sent.
    const qint32 number = wireNumber(lcn);
    cv1::Channel assigned = co_await m_api.assignChannel(qs(channel.id()), bundleId, number,
                                                         channel.version());
    if (!self)
        throw storeGone();
    put(assigned);
    // The bundle list is reloaded after the assignment. If that reload fails, assign throws even
    // though the server has already made the assignment.
    co_await reloadList(m_bundles, m_bundleLoads);
    co_return assigned;
}

QCoro::Task<> CatalogStore::assignMany(std::vector<cv1::Channel> channels,
                                       std::optional<cv1::Bundle> bundle,
                                       std::optional<qint64> startLcn)
{
    QPointer<CatalogStore> self(this);
    // Each channel goes with the version the store holds for it when its
    // turn comes: earlier steps and change events may have replaced it.
    const auto current = [this](const cv1::Channel& given) {
        // Falls back to the given channel when the store no longer holds one with that id.
        return channelById(qs(given.id())).value_or(given);
    };
    // Without a bundle, each channel is unassigned with an empty bundle id and number 0, one after
    // another. A failure stops the rest.
    if (!bundle) {
        for (const cv1::Channel& channel : channels) {
            co_await assign(current(channel), QString(), 0);
            if (!self)
                throw storeGone();
        }
        co_return;
    }
    // The starting number is checked on its own, so it is refused even when the plan turns out
    // empty.
    if (startLcn)
        wireNumber(*startLcn);
    // The numbers do not depend on the answers, so they are planned first and
    // a number that the wire cannot carry is refused before anything is sent.
    const AssignmentPlan plan = planAssignments(*this->channels(), channels, *bundle, startLcn);
    for (const qint64 n : plan.numbers)
        wireNumber(n);
    const QString bundleId = qs(bundle->id());
    // The assignments go one at a time, and a failure leaves the earlier ones in place. For
    // example, in a range of 300 to 302 with 300 held by a channel that is not moving, three
    // moving channels get 301 and 302. The third is left out, and the error is thrown afterwards.
    for (size_t i = 0; i < plan.numbers.size(); ++i) {
        co_await assign(current(channels[i]), bundleId, plan.numbers[i]);
        if (!self)
            throw storeGone();
    }
    if (plan.rangeFull)
        throw ApiError(grpc::StatusCode::FAILED_PRECONDITION, rangeFullMessage(*bundle));
}

QCoro::Task<cv1::Channel> CatalogStore::uploadLogo(cv1::Channel channel, cv1::LogoVariant variant,
                                                   QString mimeType, QByteArray bytes)
{
    QPointer<CatalogStore> self(this);
    cv1::UploadLogoHeader header;
    header.set_channel_id(channel.id());
    header.set_variant(variant);
    header.set_mime_type(utf8(mimeType));
    header.set_expected_channel_version(channel.version());
    cv1::UploadLogoResponse reply = co_await m_api.uploadLogo(std::move(header), std::move(bytes));
    if (!self)
        throw storeGone();
    put(reply.channel());
    co_return reply.channel();
}

QCoro::Task<cv1::Bundle> CatalogStore::saveBundle(cv1::Bundle bundle, bool isNew)
{
    QPointer<CatalogStore> self(this);
    cv1::Bundle saved;
    if (isNew) {
        saved = co_await m_api.createBundle(std::move(bundle));
    } else {
        // The version is read before the move. The order in which the call's arguments are
        // evaluated is unspecified, so reading it inside the call could see a moved-from bundle.
        const qint64 version = bundle.version();
        saved = co_await m_api.updateBundle(std::move(bundle), version);
    }
    if (!self)
        throw storeGone();
    // The saved bundle is returned to the caller, but the store's list comes from a full reload,
    // not from this answer.
    co_await reloadList(m_bundles, m_bundleLoads);
    co_return saved;
}

QCoro::Task<> CatalogStore::deleteBundle(cv1::Bundle bundle)
{
    QPointer<CatalogStore> self(this);
    co_await m_api.deleteBundle(qs(bundle.id()), bundle.version());
    if (!self)
        throw storeGone();
    // The channels follow with the "bundle" change event.
    co_await reloadList(m_bundles, m_bundleLoads);
}

QCoro::Task<> CatalogStore::renumber(cv1::Bundle bundle, QList<LcnChange> changes)
{
    QPointer<CatalogStore> self(this);
    if (changes.isEmpty())
        co_return;
    // The stored version of each changed channel (its first entry), 0 when
    // the store does not hold it.
    std::unordered_map<std::string, std::optional<qint64>> versions;
    // Every changed id starts with no version. The `!it->second` test below keeps the first stored
    // channel with that id, and an id the store does not hold is sent with version 0.
    for (const LcnChange& change : changes)
        versions.emplace(utf8(change.channelId), std::nullopt);
    for (const cv1::Channel& channel : *channels()) {
        const auto it = versions.find(channel.id());
        if (it != versions.end() && !it->second)
            it->second = channel.version();
    }
    std::vector<cv1::LcnAssignment> assignments;
    assignments.reserve(size_t(changes.size()));
    for (const LcnChange& change : changes) {
        cv1::LcnAssignment& assignment = assignments.emplace_back();
        assignment.set_channel_id(utf8(change.channelId));
        assignment.set_lcn(wireNumber(change.lcn));
        // at() cannot miss, because every change's id was inserted above.
        assignment.set_expected_version(versions.at(assignment.channel_id()).value_or(0));
    }
    std::vector<cv1::Channel> replies = co_await m_api.renumberBundle(qs(bundle.id()), std::move(assignments));
    if (!self)
        throw storeGone();
    // putChannels does not notify, so listeners hear of the whole batch once.
    putChannels(replies);
    notify();
}

QCoro::Task<> CatalogStore::moveRange(cv1::Bundle bundle, qint64 newStart, qint64 newEnd, bool moveChannels)
{
    QPointer<CatalogStore> self(this);
    cv1::MoveBundleRangeRequest request;
    request.set_bundle_id(bundle.id());
    request.set_new_start(wireNumber(newStart));
    request.set_new_end(wireNumber(newEnd));
    request.set_move_channels(moveChannels);
    request.set_expected_bundle_version(bundle.version());
    // Every channel of the bundle, numbered or not, with the version it has here.
    for (const cv1::Channel& channel : *channels()) {
        if (channel.bundle_id() != bundle.id())
            continue;
        cv1::LcnAssignment* expected = request.add_expected_channels();
        expected->set_channel_id(channel.id());
        expected->set_expected_version(channel.version());
    }
    cv1::MoveBundleRangeResponse reply = co_await m_api.moveBundleRange(std::move(request));
    if (!self)
        throw storeGone();
    putChannels(reply.channels());
    const std::string& movedId = reply.bundle().id();
    const BundleList& held = bundles();
    const auto stored = std::find_if(held->begin(), held->end(),
                                     [&](const cv1::Bundle& b) { return b.id() == movedId; });
    // A bundle the store does not hold only gets its channels updated. A held one is replaced and
    // pinned, so an older bundle list arriving later cannot bring back the old range.
    if (stored != held->end()) {
        const auto position = stored - held->begin();
        m_bundles.edit()[size_t(position)] = reply.bundle();
        m_bundles.pin(m_clock.next(), reply.bundle());
    }
    notify();
}

QCoro::Task<> CatalogStore::savePackage(cv1::PackageTemplate package, bool isNew)
{
    QPointer<CatalogStore> self(this);
    if (isNew) {
        co_await m_api.createPackage(std::move(package));
    } else {
        const qint64 version = package.version();
        co_await m_api.updatePackage(std::move(package), version);
    }
    if (!self)
        throw storeGone();
    co_await reloadList(m_packages, m_packageLoads);
}

QCoro::Task<> CatalogStore::deletePackage(cv1::PackageTemplate package)
{
    QPointer<CatalogStore> self(this);
    co_await m_api.deletePackage(qs(package.id()), package.version());
    if (!self)
        throw storeGone();
    co_await reloadList(m_packages, m_packageLoads);
}

template <class T>
QCoro::Task<> CatalogStore::reloadList(HeldList<T>& list, SerialLoad<ListSnapshot<T>>& loads)
{
    QPointer<CatalogStore> self(this);
    const auto outcome = co_await loads.request();
    if (!self)
        throw storeGone();
    // A failed reload is rethrown to the caller of the write, even though the write itself
    // succeeded.
    if (outcome.failure)
        throw *outcome.failure;
    offerOutcome(list, outcome);
    notify();
}

template <class Replies>
void CatalogStore::putChannels(const Replies& replies)
{
    replaceChannels(m_channels, replies);
    // A list requested before this change may still arrive with the older
    // versions.
    const quint64 stamp = m_clock.next();
    for (const cv1::Channel& channel : replies)
        m_channels.pin(stamp, channel);
}

void CatalogStore::put(const cv1::Channel& channel)
{
    // A single channel goes through the batch path as a span of one, followed by its own
    // notification.
    putChannels(std::span<const cv1::Channel>(&channel, 1));
    notify();
}

} // namespace quillane
