/*
 * Converts the whole server State to and from one JSON document and reads or writes it on disk.
 * Protobuf messages are stored as base64 of their binary encoding, maps keyed by id become plain
 * lists that are re-keyed from each message's own id on reading, times become integer
 * microseconds, and digests and second-factor secrets become hex. stateJson and stateOf mirror
 * each other key by key, so a change to one needs the same change to the other and a bump of
 * formatVersion. loadState wraps any failure while parsing or converting into one runtime_error,
 * and saveState builds the whole text before it touches the file.
 */
#include "tools/devserver/StateFile.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quillane::devserver {

namespace {

using Json = nlohmann::json;

// Bumped whenever the layout below changes: an older file is refused
// (start afresh) rather than half read.
constexpr int formatVersion = 1;

// JSON strings must be valid UTF-8, and nlohmann's dump throws on anything else by default, so raw
// bytes such as serialised messages and image data are stored as base64 text.
std::string base64Of(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes).toBase64().toStdString();
}

std::string bytesOf(const Json& text)
{
    const QByteArray encoded = QByteArray::fromStdString(text.get<std::string>());
    // With AbortOnBase64DecodingErrors a stray character makes the result false instead of being
    // skipped, and the throw reaches loadState as an unreadable file.
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw std::runtime_error("a value is not valid base64");
    return decoded.decoded.toStdString();
}

std::string hexBytesOf(const Json& text)
{
    const QByteArray hex = QByteArray::fromStdString(text.get<std::string>());
    // Reverses hexOf for password digests and second-factor secrets; fromHex skips characters that
    // are not hex digits instead of failing.
    return QByteArray::fromHex(hex).toStdString();
}

// --- messages and collections ------------------------------------------------

Json messageJson(const google::protobuf::Message& message)
{
    // The binary protobuf encoding wrapped in base64, which messageOf reverses.
    return base64Of(message.SerializeAsString());
}

template <class M>
M messageOf(const Json& value)
{
    M message;
    // ParseFromString returns false on malformed bytes; the throw stops the whole load instead of
    // leaving a default message in place.
    if (!message.ParseFromString(bytesOf(value)))
        throw std::runtime_error("a stored message cannot be read");
    return message;
}

template <class M>
Json listJson(const std::vector<M>& items)
{
    Json list = Json::array();
    for (const M& item : items)
        list.push_back(messageJson(item));
    return list;
}

template <class M>
std::vector<M> listOf(const Json& list)
{
    std::vector<M> items;
    for (const Json& value : list)
        items.push_back(messageOf<M>(value));
    return items;
}

// A map by id, stored as the list of its messages.
template <class M>
Json byIdJson(const std::map<std::string, M>& items)
{
    Json list = Json::array();
    // Only the messages are written: each carries its own id, and byIdOf rebuilds the map from
    // that, so an entry whose key differs from its message's id comes back under the message's id.
    for (const auto& [id, item] : items)
        list.push_back(messageJson(item));
    return list;
}

template <class M>
std::map<std::string, M> byIdOf(const Json& list)
{
    std::map<std::string, M> items;
    for (const Json& value : list) {
        M item = messageOf<M>(value);
        // The id is copied before the move empties item; emplace keeps the first of two messages
        // with the same id and drops the later one.
        const std::string id = item.id();
        items.emplace(id, std::move(item));
    }
    return items;
}

Json catalogueJson(const Catalogue& catalogue)
{
    return {{"channels", byIdJson(catalogue.channels)},
            {"bundles", byIdJson(catalogue.bundles)},
            {"packages", byIdJson(catalogue.packages)}};
}

Catalogue catalogueOf(const Json& json)
{
    // The brace list fills Catalogue's members in declaration order, so it must list channels,
    // bundles and packages in that order.
    return {byIdOf<cv1::Channel>(json.at("channels")), byIdOf<cv1::Bundle>(json.at("bundles")),
            byIdOf<cv1::PackageTemplate>(json.at("packages"))};
}

std::int64_t microsOf(TimePoint time)
{
    // Whole microseconds since the clock's epoch; any finer part is truncated, so 2'000'001'500 ns
    // is saved as 2'000'001 µs and loads back 500 ns earlier.
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

TimePoint timeOf(const Json& micros)
{
    const std::chrono::microseconds since(micros.get<std::int64_t>());
    return TimePoint(std::chrono::duration_cast<Clock::duration>(since));
}

Json passwordJson(const PasswordDigest& password)
{
    // The salt is already hex text from randomHex, while the digest holds raw SHA-256 bytes and so
    // goes through hexOf.
    return {{"salt", password.salt}, {"digest", hexOf(password.digest)}};
}

PasswordDigest passwordOf(const Json& json)
{
    return {json.at("salt").get<std::string>(), hexBytesOf(json.at("digest"))};
}

// --- people and sessions --------------------------------------------------------

Json accountsJson(const State& state)
{
    Json list = Json::array();
    // On reading, accounts are keyed by user.username(), not by this map key, so the two must
    // agree for an account to come back under the same name.
    for (const auto& [username, account] : state.accounts) {
        list.push_back({{"user", messageJson(account.user)},
                        {"password", passwordJson(account.password)},
                        {"totp", hexOf(account.totpSecret)},
                        {"createdBy", account.createdBy}});
    }
    return list;
}

void readAccounts(const Json& list, State& state)
{
    for (const Json& json : list) {
        Account account{messageOf<cv1::User>(json.at("user")), passwordOf(json.at("password")),
                        hexBytesOf(json.at("totp")), json.at("createdBy").get<std::string>()};
        const std::string username = account.user.username();
        // emplace keeps the first account of a repeated username and drops the rest; readPeople
        // does the same for people.
        state.accounts.emplace(username, std::move(account));
    }
}

Json peopleJson(const State& state)
{
    Json list = Json::array();
    for (const auto& [username, person] : state.people) {
        list.push_back({{"person", messageJson(person.person)},
                        {"password", passwordJson(person.password)},
                        {"needsEnrolment", person.needsEnrolment},
                        {"consoleUser", person.consoleUser}});
    }
    return list;
}

void readPeople(const Json& list, State& state)
{
    for (const Json& json : list) {
        Person person{messageOf<iv1::Person>(json.at("person")), passwordOf(json.at("password")),
                      json.at("needsEnrolment").get<bool>(), json.at("consoleUser").get<std::string>()};
        const std::string username = person.person.username();
        state.people.emplace(username, std::move(person));
    }
}

Json sessionsJson(const State& state)
{
    Json list = Json::array();
    for (const auto& [key, session] : state.sessions) {
        // The map key is written as its own field because the four Session fields written
        // alongside it do not include it.
        list.push_back({{"key", key},
                        {"username", session.username},
                        {"person", session.person},
                        {"lastUsed", microsOf(session.lastUsed)},
                        {"identity", session.identity}});
    }
    return list;
}

void readSessions(const Json& list, State& state)
{
    for (const Json& json : list) {
        state.sessions.emplace(json.at("key").get<std::string>(),
                               Session{json.at("username").get<std::string>(), json.at("person").get<std::string>(),
                                       timeOf(json.at("lastUsed")), json.at("identity").get<bool>()});
    }
}

Json assetsJson(const State& state)
{
    Json list = Json::array();
    for (const auto& [id, asset] : state.assets)
        list.push_back({{"id", id}, {"mimeType", asset.mimeType}, {"bytes", base64Of(asset.bytes)}});
    return list;
}

void readAssets(const Json& list, State& state)
{
    for (const Json& json : list)
        state.assets.emplace(json.at("id").get<std::string>(),
                             Asset{json.at("mimeType").get<std::string>(), bytesOf(json.at("bytes"))});
}

// --- the whole state ------------------------------------------------------------

Json stateJson(const State& state)
{
    Json json{
        {"format", formatVersion},
        {"live", catalogueJson(state.live)},
        {"baseline", catalogueJson(state.baseline)},
        {"baselineAt", state.baselineAt ? Json(microsOf(*state.baselineAt)) : Json()},
        {"editors", state.editors},
        {"accounts", accountsJson(state)},
        {"people", peopleJson(state)},
        {"sessions", sessionsJson(state)},
        {"assets", assetsJson(state)},
        {"audit", listJson(state.audit)},
        {"exports", listJson(state.exports)},
        {"requests", listJson(state.requests)},
        {"usage", messageJson(state.usage)},
        {"nextAuditSeq", state.nextAuditSeq},
        {"nextExportNumber", state.nextExportNumber},
        {"nextRequestNumber", state.nextRequestNumber},
        {"nextAssetNumber", state.nextAssetNumber},
    };
    return json;
}

State stateOf(const Json& json)
{
    // Checked before anything else, so a file of another layout fails with this message instead of
    // a missing-key error.
    if (json.at("format").get<int>() != formatVersion)
        throw std::runtime_error("it was saved by another version of this server");
    // json.at throws out_of_range for a missing key and get throws type_error for a wrong type;
    // loadState reports either with the file's path.
    State state;
    state.live = catalogueOf(json.at("live"));
    state.baseline = catalogueOf(json.at("baseline"));
    if (!json.at("baselineAt").is_null())
        state.baselineAt = timeOf(json.at("baselineAt"));
    state.editors = json.at("editors").get<std::set<std::string>>();
    readAccounts(json.at("accounts"), state);
    readPeople(json.at("people"), state);
    readSessions(json.at("sessions"), state);
    readAssets(json.at("assets"), state);
    state.audit = listOf<cv1::AuditEntry>(json.at("audit"));
    state.exports = listOf<cv1::Export>(json.at("exports"));
    state.requests = listOf<cv1::PendingExport>(json.at("requests"));
    state.usage = messageOf<cv1::GetPackageUsageResponse>(json.at("usage"));
    state.nextAuditSeq = json.at("nextAuditSeq").get<std::int64_t>();
    state.nextExportNumber = json.at("nextExportNumber").get<int>();
    state.nextRequestNumber = json.at("nextRequestNumber").get<int>();
    state.nextAssetNumber = json.at("nextAssetNumber").get<int>();
    return state;
}

} // namespace

std::optional<State> loadState(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    // No file means a first start: the caller gets nullopt, not an error.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the saved state " + path + ": " + file.errorString().toStdString());
    try {
        return stateOf(Json::parse(file.readAll().toStdString()));
    } catch (const std::exception& error) {
        // Every parse or conversion error is rethrown with the path and a hint, so the caller sees
        // one exception type.
        throw std::runtime_error("the saved state " + path + " cannot be read (" + error.what()
                                 + "); --fresh starts again from the starting data and replaces it");
    }
}

void saveState(const State& state, const std::string& path)
{
    // Serialised before the file is opened, so a throw from dump, such as invalid UTF-8 in a
    // string field, leaves the existing file untouched.
    const std::string text = stateJson(state).dump();
    // QSaveFile writes to a temporary file and puts it at path only on commit; the chain of ||
    // stops at the first failing step, errorString describes that step, and an uncommitted
    // QSaveFile leaves the old file in place.
    QSaveFile file(QString::fromStdString(path));
    // Owner only from the start: the file holds second-factor secrets.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        throw std::runtime_error("cannot save the state to " + path + ": " + file.errorString().toStdString());
}

} // namespace quillane::devserver
