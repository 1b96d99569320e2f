#pragma once
// Update signals that the servers put into the headers and trailers of a
// reply, and the process-wide receiver (the updater) they are handed to.

#include <QString>

#include <atomic>
#include <map>
#include <optional>
#include <string>

namespace quillane {

// Reply metadata as plain strings (keys lower case). Only the first value
// of a repeated key is read.
using SignalMetadata = std::multimap<std::string, std::string>;

// The update signals found in one metadata map (reply headers or trailers).
struct ServerSignals {
    // The build of the newest release that the server knows
    // ("x-velmora-app-latest": version "+" build).
    std::optional<qint64> latestBuild;
    // The lowest build that the server still accepts ("x-velmora-app-minimum").
    std::optional<qint64> minimumBuild;
    // Present when the server refused the call because this build must be
    // updated (status FAILED_PRECONDITION, message "app-update-required:..."); may be empty.
    std::optional<QString> refusal;

    // True when at least one of the three signals is present.
    bool any() const { return latestBuild || minimumBuild || refusal; }
    bool operator==(const ServerSignals&) const = default;

    // The signals of one metadata map. Never fails: unreadable values are
    // treated as absent. "grpc-status"/"grpc-message" in the map are read
    // for the refusal, the message being percent-encoded as on the wire.
    static ServerSignals fromMetadata(const SignalMetadata& metadata);

    // The refusal carried by a call's final status, its message already
    // decoded (as the RPC library reports it); none unless the status is FAILED_PRECONDITION
    // and the message, after leading white space, begins "app-update-required:".
    static std::optional<QString> refusalOf(int statusCode, const QString& message);
};

// The side that acts on update signals (the updater). Every reply that
// carries at least one signal is handed to the installed receiver, on the
// main thread. None is installed by default; without one the channels add
// no application header and read nothing.
class ServerSignalsReceiver {
public:
    virtual ~ServerSignalsReceiver() = default;

    // Runs on the main thread, once for the headers and once for the
    // trailers of every reply that carries a signal (repeats must be harmless).
    virtual void noteSignals(const ServerSignals& found) = 0;

    static ServerSignalsReceiver* installed() { return s_installed.load(); }
    // Installs `receiver` for the whole process (nullptr removes it). The
    // receiver must outlive its installation.
    static void install(ServerSignalsReceiver* receiver) { s_installed.store(receiver); }

private:
    static inline std::atomic<ServerSignalsReceiver*> s_installed{nullptr};
};

} // namespace quillane
