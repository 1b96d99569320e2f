#pragma once
// The catalogue of one session: every channel, bundle and package template,
// the device counts per package and the filters of the channels list. Screens
// read it and ask it for changes; it calls the server, puts the server's
// answers in place of what they replace and notifies.

#include "console/api/ConsoleApi.h"
#include "console/state/CatalogQueries.h"
#include "console/state/HeldList.h"
#include "console/state/RangeCheck.h"
#include "console/state/RenumberPlan.h"
#include "console/state/SerialLoad.h"
#include "console/state/StoreSupport.h"
#include "core/Observable.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <concepts>
#include <deque>
#include <optional>
#include <vector>

namespace quillane {

using ChannelList = ListSnapshot<cv1::Channel>;
using BundleList = ListSnapshot<cv1::Bundle>;
using PackageList = ListSnapshot<cv1::PackageTemplate>;

// An argument of setFilters that can be left out (the filter stays as it
// is), passed as std::nullopt (the filter is cleared) or passed a value.
template <class T>
class FilterArg {
public:
    FilterArg() = default;
    FilterArg(std::nullopt_t) : m_given(true) {}
    FilterArg(std::optional<T> value) : m_given(true), m_value(std::move(value)) {}
    template <class U>
        requires std::convertible_to<U, T>
    FilterArg(U&& value) : m_given(true), m_value(T(std::forward<U>(value)))
    {
    }

    bool given() const { return m_given; }
    const std::optional<T>& value() const { return m_value; }

private:
    bool m_given = false;
    std::optional<T> m_value;
};

// What setFilters changes: text and unbundledOnly only when given a value;
// carriage and bundle whenever given, std::nullopt clearing them.
struct ChannelFilterChange {
    std::optional<QString> text = std::nullopt;
    std::optional<bool> unbundledOnly = std::nullopt;
    FilterArg<cv1::CarriageClass> carriage = {};
    FilterArg<QString> bundle = {};
};

struct ReloadOptions {
    // No loading state while it runs and one notification at the end.
    bool quiet = false;
};

class CatalogStore : public Observable {
    Q_OBJECT
public:
    // `api` must outlive the store.
    explicit CatalogStore(ConsoleApi& api, QObject* parent = nullptr);

    // The lists, in the server's order. A snapshot never changes; the store
    // replaces its list instead. Keep one only as long as you need it: while
    // a reader holds the channel list, the next change copies it once.
    const ChannelList& channels() const { return m_channels.list(); }
    const BundleList& bundles() const { return m_bundles.list(); }
    const PackageList& packages() const { return m_packages.list(); }

    bool loaded() const { return m_loaded; } // a full load has succeeded once
    bool loading() const { return m_loading; } // a full load that is not quiet runs
    const std::optional<ApiError>& error() const { return m_error; } // the last failed load
    const std::optional<cv1::GetPackageUsageResponse>& usage() const { return m_usage; }

    // Grow whenever the channel or the bundle list may have changed, so that
    // what a view works out from a list can tell when to start over.
    quint64 channelsRevision() const { return m_channels.revision(); }
    quint64 bundlesRevision() const { return m_bundles.revision(); }

    const ChannelFilters& filters() const { return m_filters; }
    const QString& text() const { return m_filters.text; }
    bool unbundledOnly() const { return m_filters.unbundledOnly; }
    const std::optional<cv1::CarriageClass>& carriage() const { return m_filters.carriage; }
    const std::optional<QString>& bundle() const { return m_filters.bundle; }

    // Loading. None of these raise: a failure is kept in error().
    QCoro::Task<> reloadAll(ReloadOptions options = {});
    // "channel", "bundle" (the bundles, then the channels) or "package";
    // any other type does nothing.
    QCoro::Task<> reloadObjectType(QString type);
    // Fetches one channel and puts it in place; raises ApiError.
    QCoro::Task<cv1::Channel> reloadChannel(QString id);
    // Device counts per package; on failure a record whose note says they
    // are unavailable.
    QCoro::Task<> loadUsage();

    // The channels that pass the filters, in list order. The pointers are
    // valid until the store next notifies.
    std::vector<const cv1::Channel*> filtered() const;
    void setFilters(ChannelFilterChange change);

    // Copies of the first object with that id.
    std::optional<cv1::Channel> channelById(const QString& id) const;
    std::optional<cv1::Bundle> bundleById(const QString& id) const;
    std::optional<cv1::PackageTemplate> packageById(const QString& id) const;

    // The device counts of one package (all 0 when the server lists none for
    // it); none while the counts are unknown.
    std::optional<cv1::PackageHolders> holdersOf(const QString& packageId) const;

    std::optional<qint64> nextFreeLcn(const cv1::Bundle& bundle) const;
    RenumberPlan planFor(const cv1::Bundle& bundle) const;
    RangeCheck checkRange(const std::optional<cv1::Bundle>& bundle, qint64 start, qint64 end,
                          bool moveChannels) const;
    // How many channels of `bundle` hold a number.
    qsizetype numberedCount(const cv1::Bundle& bundle) const;
    // Where the numbers and bundles of the current channel list are held:
    // built on first use, then brought up to the list of the moment on each
    // later use (a change moves a few entries, not all of them).
    const ChannelNumberIndex& numberIndex() const;

    // Changes. Each raises the ApiError of the failing call; the steps done
    // before it stay done and notified. Every change to an existing object
    // sends the version it was given (or, where said, the stored one).
    QCoro::Task<cv1::Channel> saveProfile(cv1::Channel channel, cv1::ChannelProfile profile);
    // Bundle id "" with number 0 takes the channel out of its bundle.
    QCoro::Task<cv1::Channel> assign(cv1::Channel channel, QString bundleId, qint64 lcn);
    // Places the channels in `bundle` in the given order (no bundle: takes
    // them out), each with the version the store holds for it at that moment.
    // Without `startLcn` it stops with status 9 at the first channel that
    // does not fit a closed range.
    QCoro::Task<> assignMany(std::vector<cv1::Channel> channels, std::optional<cv1::Bundle> bundle,
                             std::optional<qint64> startLcn = std::nullopt);
    QCoro::Task<cv1::Channel> uploadLogo(cv1::Channel channel, cv1::LogoVariant variant,
                                         QString mimeType, QByteArray bytes);
    QCoro::Task<cv1::Bundle> saveBundle(cv1::Bundle bundle, bool isNew);
    QCoro::Task<> deleteBundle(cv1::Bundle bundle);
    // Sends the changes with the stored version of each channel.
    QCoro::Task<> renumber(cv1::Bundle bundle, QList<LcnChange> changes);
    QCoro::Task<> moveRange(cv1::Bundle bundle, qint64 newStart, qint64 newEnd, bool moveChannels);
    QCoro::Task<> savePackage(cv1::PackageTemplate package, bool isNew);
    QCoro::Task<> deletePackage(cv1::PackageTemplate package);

private:
    // Puts the server's copy of a channel in place of the stored one (never
    // adds one) and notifies.
    void put(const cv1::Channel& channel);
    // Puts the channels of a change's answer in place (matched by id).
    template <class Replies>
    void putChannels(const Replies& replies);
    // Loads one of the lists anew after a change made here, puts it in place
    // of `list` and notifies; raises the load's failure, or storeGone() when
    // the store went away meanwhile.
    template <class T>
    QCoro::Task<> reloadList(HeldList<T>& list, SerialLoad<ListSnapshot<T>>& loads);

    ConsoleApi& m_api;
    StampClock m_clock;
    HeldList<cv1::Channel> m_channels;
    HeldList<cv1::Bundle> m_bundles;
    HeldList<cv1::PackageTemplate> m_packages;
    // Every load of a list goes through its one queue: one call at a time.
    SerialLoad<ChannelList> m_channelLoads;
    SerialLoad<BundleList> m_bundleLoads;
    SerialLoad<PackageList> m_packageLoads;
    bool m_loaded = false;
    bool m_loading = false;
    std::optional<ApiError> m_error;
    std::optional<cv1::GetPackageUsageResponse> m_usage;
    ChannelFilters m_filters;
    // What is worked out from the channel list, kept while the list stays as
    // it is and dropped as a whole when it changes (channelCache()).
    struct ChannelCache {
        std::optional<quint64> revision; // of m_channels, when made
        // The list's search text and the answers of the last filters: a
        // keystroke in the search box then costs one pass over the answer it
        // narrows, not a lower-casing of every channel.
        std::optional<ChannelSearchIndex> search;
        std::deque<std::pair<ChannelFilters, std::vector<quint32>>> answers; // the latest first
    };
    ChannelCache& channelCache() const;
    mutable ChannelCache m_channelCache;
    mutable std::optional<ChannelNumberIndex> m_numberIndex;
    mutable quint64 m_numberIndexRevision = 0; // of m_channels, when last brought up
};

} // namespace quillane
