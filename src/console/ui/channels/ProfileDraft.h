#pragma once
// The editable working copy of one channel's profile: eighteen text
// controllers and seven choices, whether they differ from what the draft was
// made from, what must be fixed before a save, and the profile a save sends.
// Free of widgets; the editor's fields bind to its controllers.

#include "kit/TextField.h"
#include "wire/Wire.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace quillane {

// Splits at every run of white space, commas and semicolons and drops empty
// items; order and duplicates are kept ("en; tl,,ceb  en" gives en, tl, ceb, en).
QStringList splitList(const QString& text);

// The problems of a draft in their fixed order, each under its field key.
class DraftProblems {
public:
    bool isEmpty() const { return m_items.empty(); }
    int size() const { return int(m_items.size()); }
    // Writing a key again replaces its message and keeps its place.
    void set(const QString& key, const QString& message);
    // Empty when the key has no problem.
    QString value(const QString& key) const;
    bool contains(const QString& key) const;
    const std::vector<std::pair<QString, QString>>& items() const { return m_items; }
    QStringList keys() const;
    // The message a refused save shows.
    QString first() const { return m_items.empty() ? QString() : m_items.front().second; }

private:
    std::vector<std::pair<QString, QString>> m_items;
};

// A change of some choices; what is not given stays.
struct ChoiceChange {
    std::optional<QString> genre{};
    std::optional<int> carriage{};
    std::optional<int> status{};
    std::optional<int> fee{};
    std::optional<bool> dvr{};
    std::optional<bool> startOver{};
    std::optional<bool> catchUp{};
};

class ProfileDraft : public QObject {
    Q_OBJECT
public:
    static constexpr int controllerCount = 18;

    explicit ProfileDraft(cv1::Channel channel, QObject* parent = nullptr);

    // What the draft was made from; never changes.
    const cv1::Channel& channel() const { return m_channel; }

    TextController displayName, shortName, shortEn, shortTl, shortCeb, longEn, longTl, longCeb,
        languages, rating, epg, licensor, contract, start, end, amount, include, exclude;

    // In the fixed table order, with the key each problem is filed under.
    std::array<TextController*, controllerCount> controllers();
    static const std::array<const char*, controllerCount>& controllerKeys();

    // The choices hold the field's number as it came, so an unlisted value
    // survives a save unless it is changed.
    const QString& genre() const { return m_genre; }
    int carriage() const { return m_carriage; }
    int status() const { return m_status; }
    int fee() const { return m_fee; }
    bool dvr() const { return m_dvr; }
    bool startOver() const { return m_startOver; }
    bool catchUp() const { return m_catchUp; }

    // Replaces what is given, then notifies once, also for an empty change.
    void set(const ChoiceChange& change);

    bool dirty() const { return signature() != m_snapshot; }
    DraftProblems problems() const;
    cv1::ChannelProfile toProfile() const;

Q_SIGNALS:
    // After every edit of a controller and every set().
    void changed();

private:
    QStringList signature() const;

    cv1::Channel m_channel;
    QString m_genre;
    int m_carriage = 0;
    int m_status = 0;
    int m_fee = 0;
    bool m_dvr = false;
    bool m_startOver = false;
    bool m_catchUp = false;
    QStringList m_snapshot;
};

} // namespace quillane
