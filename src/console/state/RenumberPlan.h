#pragma once
// Planning new channel numbers inside one bundle: stepping and moving a
// channel, numbering the bundle in order, and giving one channel a chosen
// number. A plan only computes; the store sends its changes.

#include "core/UserFacingError.h"
#include "wire/Wire.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillane {

// One planned change: the channel and its new number.
struct LcnChange {
    QString channelId;
    qint64 lcn = 0;

    // "c12->205"
    QString toString() const;

    friend bool operator==(const LcnChange&, const LcnChange&) = default;
};

size_t qHash(const LcnChange& change, size_t seed = 0) noexcept;

// A wish that the plan cannot meet; `message` is shown to the user.
class PlanError : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

// How setNumber treats a number that another channel of the bundle holds;
// no mode asks for a plain change.
enum class NumberMode { swap, shift };

// A snapshot plan over the catalogue for one bundle, built for one question
// and then dropped. It keeps the catalogue it was built from alive, so the
// channels it hands out stay valid as long as the plan does.
class RenumberPlan {
public:
    using Catalogue = std::shared_ptr<const std::vector<cv1::Channel>>;

    RenumberPlan(Catalogue catalogue, cv1::Bundle bundle);

    const cv1::Bundle& bundle() const { return m_bundle; }

    // The bundle's channels in plan order: numbered ones by number, then the
    // ones without a number; ties by id.
    const std::vector<const cv1::Channel*>& channels() const { return m_channels; }

    // The channel outside the bundle (in another bundle or in none) that holds
    // `n`, or null.
    const cv1::Channel* taken(qint64 n) const;

    // Position of the channel in plan order, or -1.
    qsizetype indexOf(const QString& channelId) const;

    // Whether `n` lies in the bundle's range (and fits the wire).
    bool inRange(qint64 n) const;

    // "100 to 199", "100 to open".
    QString rangeText() const;

    // The first channel of the bundle other than `channelId` that holds `n`,
    // or null.
    const cv1::Channel* holder(const QString& channelId, qint64 n) const;

    // Why `n` cannot be given to a channel of the bundle, or none. A number
    // held inside the bundle passes; holder() finds it.
    std::optional<QString> check(qint64 n) const;

    // Moves the channel `delta` places in plan order (-1 up, +1 down). Empty
    // when the channel is not in the bundle or the place does not exist.
    QList<LcnChange> step(const QString& channelId, qsizetype delta) const;

    // Puts the channel at `position` in plan order (clamped).
    QList<LcnChange> move(const QString& channelId, qsizetype position) const;

    // Numbers the channels in plan order from the range start, without gaps.
    QList<LcnChange> compact() const;

    // Gives the channel the number `n`: plainly, by swapping with the channel
    // that holds it, or by shifting the run of holders up by one.
    QList<LcnChange> setNumber(const QString& channelId, qint64 n,
                               std::optional<NumberMode> mode = std::nullopt) const;

private:
    struct Member {
        const cv1::Channel* channel;
        QString id;
        qint64 lcn;
    };

    bool isClosed() const { return m_bundle.lcn_end() != 0; }
    qint64 lastNumber() const;
    QString label() const;
    [[noreturn]] void notInBundle() const;
    std::vector<qint64> freeNumbers(qsizetype k, const std::vector<qint64>& used) const;
    QList<LcnChange> diff(const std::vector<const Member*>& order,
                          const std::vector<qint64>& numbers) const;

    Catalogue m_catalogue;
    cv1::Bundle m_bundle;
    std::vector<Member> m_members; // plan order
    std::vector<const cv1::Channel*> m_channels; // plan order
    std::unordered_map<qint64, const cv1::Channel*> m_taken;
};

} // namespace quillane

template <>
struct std::hash<quillane::LcnChange> {
    size_t operator()(const quillane::LcnChange& change) const noexcept
    {
        return quillane::qHash(change);
    }
};
