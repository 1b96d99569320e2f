#pragma once
// Judging a proposed range of channel numbers for a bundle before anything
// goes to the server, and the texts of the range fields.

#include "wire/Wire.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillane {

// Stands for an open range end (0) wherever two ranges are compared: above
// any real channel number. Never shown.
inline constexpr qint64 openRangeEnd = qint64(1) << 40;

// What is wrong with a proposed range.
enum class RangeProblem {
    none, // acceptable
    field, // a bound, or the order of the bounds
    overlap, // overlaps another bundle's range
    outside, // channels of the bundle would lie outside it
    collision, // a number would be held by two channels
};

// Immutable verdict on one proposed range.
class RangeCheck {
public:
    static RangeCheck acceptable(QString summary, bool unchanged);
    static RangeCheck refused(RangeProblem problem, QString message);

    RangeProblem problem() const { return m_problem; }
    // The problem for the user; empty when the range is acceptable.
    const QString& message() const { return m_message; }
    // The preview of an acceptable range; empty otherwise.
    const QString& summary() const { return m_summary; }
    // Acceptable, a bundle was given, and the range is its current one.
    bool unchanged() const { return m_unchanged; }

private:
    RangeCheck(RangeProblem problem, QString message, QString summary, bool unchanged);

    RangeProblem m_problem;
    QString m_message;
    QString m_summary;
    bool m_unchanged;
};

// The start and end that the range fields (start and size) describe; none
// where a field does not read. End 0 is an open range.
struct RangeFields {
    std::optional<qint64> start;
    std::optional<qint64> end;
};

// Reads the start text and the size text. An empty size, "open" (any case)
// or "0" means open ended; a size of 1 or more gives start + size - 1.
// Bounds are not judged here; checkBundleRange does that.
RangeFields parseRangeFields(QStringView startText, QStringView sizeText);

// Judges `start`..`end` (end 0 = open) for `bundle`, or for a bundle that does
// not exist yet when `bundle` is none, against all `bundles` and `channels`.
// `moveChannels`: the bundle's numbered channels move along with its start.
// Never fails; every outcome is a verdict.
RangeCheck checkBundleRange(const std::optional<cv1::Bundle>& bundle,
                            std::span<const cv1::Bundle> bundles,
                            std::span<const cv1::Channel> channels,
                            qint64 start, qint64 end, bool moveChannels);

// Where the numbers and the bundles of one channel list are held, so that
// the many range checks asked between two changes of the list (one per shown
// range row) and the board's columns need not go through every channel.
// Refers to the list it was built over or last followed (positions): valid
// while that list is unchanged.
class ChannelNumberIndex {
public:
    explicit ChannelNumberIndex(std::span<const cv1::Channel> channels);

    // Brings the index up to `channels`, a later version of its list: the
    // entries of the channels whose number or bundle changed move, the rest
    // stay. A list of another length, or one with many changes, is indexed
    // anew. The list before need not exist any more.
    void follow(std::span<const cv1::Channel> channels);

    std::span<const cv1::Channel> channels() const { return m_channels; }
    // Positions of the channels holding `number` (not 0), in list order.
    std::span<const quint32> holdersOf(qint64 number) const;
    // Positions of the numbered channels (number above 0) of a bundle, in
    // list order.
    std::span<const quint32> numberedOf(std::string_view bundleId) const;
    // Positions of all the channels of a bundle ("": of none), in list order.
    std::span<const quint32> membersOf(std::string_view bundleId) const;
    // Numbers held by more than one channel.
    std::span<const qint64> sharedNumbers() const { return m_shared; }

private:
    struct TransparentHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    void build();
    quint32 bundleSlot(std::string_view bundleId);
    void drop(quint32 position);
    void add(quint32 position);
    void findShared();

    std::span<const cv1::Channel> m_channels;
    // What each position held when last seen: its number and its bundle.
    std::vector<qint64> m_heldNumber;
    std::vector<quint32> m_heldSlot;
    // Every channel with a number, by number then position: the numbers and
    // the positions side by side.
    std::vector<qint64> m_numbers;
    std::vector<quint32> m_positions;
    std::vector<qint64> m_shared;
    // The slot of each bundle id, the id of each slot (the map's own key),
    // and the positions of each slot: all of them and the numbered ones.
    std::unordered_map<std::string, quint32, TransparentHash, std::equal_to<>> m_slots;
    std::vector<const std::string*> m_slotIds;
    std::vector<std::vector<quint32>> m_members;
    std::vector<std::vector<quint32>> m_numbered;
};

// The same verdict as checkBundleRange over the index's channels.
RangeCheck checkBundleRange(const std::optional<cv1::Bundle>& bundle,
                            std::span<const cv1::Bundle> bundles,
                            const ChannelNumberIndex& index,
                            qint64 start, qint64 end, bool moveChannels);

// "100–199", or "500+" for an open range.
QString formatRange(qint64 start, qint64 end);

// The number of numbers in the range as text; empty for an open range.
QString sizeText(qint64 start, qint64 end);

} // namespace quillane
