#pragma once
// The two server connections: where they go, the one certificate authority
// they trust, and every option they run with.

#include "rpc/CallQueue.h"
#include "rpc/Endpoint.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <grpcpp/channel.h>
#include <grpcpp/support/channel_arguments.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace quillane {

// The certificate authority asset cannot be used. A start-up error: without
// it no connection could be trusted.
class PilotCaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the asset lives in the application bundle
// (Contents/Resources/assets/velmora-ca.crt next to Contents/MacOS).
QString pilotCaPath();

// Reads the certificate authority asset whole. Fails with PilotCaError when
// the file cannot be read or is empty (an empty root set would silently mean
// the system's roots). Its certificates are not decoded here: every
// connection checks them before it is made.
QByteArray readPilotCa(const QString& path = pilotCaPath());

// readPilotCa, and fails with PilotCaError as well when the asset holds
// anything but PEM certificates.
QCoro::Task<QByteArray> loadPilotCa(QString path = pilotCaPath());

// Throws PilotCaError unless `pem` holds one or more PEM certificates and
// nothing else.
void checkPilotCa(const QByteArray& pem);

// The built-in endpoints (build-time settings).
Endpoint consoleEndpoint();
Endpoint identityEndpoint();

// The identity connection's user agent ("Quillane 1.0.0 macOS").
QString identityUserAgent();

// Options of the connections. The defaults are the product's; tests pass
// shorter ones.
struct ConnectionTimings {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds idleTimeout{300'000};
    std::chrono::milliseconds initialBackoff{1'000};
    std::chrono::milliseconds maxBackoff{120'000};
    std::chrono::milliseconds keepAliveInterval{30'000};
    std::chrono::milliseconds keepAliveTimeout{20'000};
};

// The largest reply accepted: enough for a full catalogue.
inline constexpr int maxReplyBytes = 64 * 1024 * 1024;

// The channel arguments of a connection to `endpoint`; an empty user agent
// leaves the library's default.
grpc::ChannelArguments connectionArguments(const Endpoint& endpoint, const QString& userAgent,
                                           const ConnectionTimings& timings = {});

// A new console connection to `endpoint` that trusts only `caPem`. Lazy:
// nothing is sent before the first call. Throws PilotCaError unless `caPem`
// passes checkPilotCa.
std::shared_ptr<grpc::Channel> createConsoleChannel(const Endpoint& endpoint, const QByteArray& caPem,
                                                    const ConnectionTimings& timings = {});

// The identity connection (identityEndpoint() unless given), user agent
// identityUserAgent(). Lazy; throws PilotCaError unless `caPem` passes
// checkPilotCa.
std::shared_ptr<grpc::Channel> createIdentityChannel(const QByteArray& caPem,
                                                     const Endpoint& endpoint = identityEndpoint(),
                                                     const ConnectionTimings& timings = {});

// Hands out one channel until it is older than `lifetime`, then makes a
// fresh one for later calls. Calls already running keep their channel (and
// its connection) until they end, so a running stream is not cut.
//
// A channel whose connection attempts failed (transient failure) is replaced
// as well: the library keeps such a channel failing every call at once for
// its whole reconnect back-off (up to 120 s), even once the server is back,
// and a reset back-off does not help a call either, since the channel stays
// in transient failure until a connection is ready. A fresh channel has no
// back-off: the call waits for its one connection attempt (at most the
// connect time-out) and succeeds with it, or fails with status 14 as soon as
// it fails. Such a channel has no running calls to cut. Main thread only.
class RenewingChannel {
public:
    static constexpr std::chrono::milliseconds defaultLifetime{3'000'000};

    explicit RenewingChannel(std::function<std::shared_ptr<grpc::Channel>()> make,
                             std::chrono::milliseconds lifetime = defaultLifetime);

    std::shared_ptr<grpc::Channel> current();
    // Drops the channel; the next current() makes a new one.
    void reset();

private:
    std::function<std::shared_ptr<grpc::Channel>()> m_make;
    std::chrono::milliseconds m_lifetime;
    std::shared_ptr<grpc::Channel> m_channel;
    std::chrono::steady_clock::time_point m_born;
    // Kept while the connection may take calls, so that its thread is not
    // ended and started again between one call and the next.
    std::shared_ptr<rpc::CallQueue> m_calls = rpc::CallQueue::shared();
};

} // namespace quillane
