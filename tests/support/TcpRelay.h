#pragma once
// A TCP relay on 127.0.0.1 in front of a test server, to take the server out
// of reach and bring it back on the same port without losing its state (its
// sessions and data): stop() closes the port and cuts every relayed
// connection, as a server going down does; start() listens on the same port
// again. The bytes (TLS included) pass unchanged. It runs on a thread of its
// own, so it needs no event loop. freeze() makes a server that hangs: the port
// takes connections and answers nothing.

#include "rpc/Endpoint.h"

#include <atomic>
#include <thread>

namespace quillane::test {

class TcpRelay {
public:
    // Relays to 127.0.0.1:`targetPort`; listens at once on a port the system
    // picks.
    explicit TcpRelay(int targetPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return m_port; }
    // `target` with the relay's port: the TLS name stays the server's.
    Endpoint endpoint(const Endpoint& target) const;

    // Closes the port (a connection attempt is refused) and every relayed
    // connection. Does nothing while stopped.
    void stop();
    // Listens on the same port again. Does nothing while running; throws
    // std::runtime_error when the port cannot be bound.
    void start();
    bool running() const { return m_thread.joinable(); }

    // Connections taken from now on are held open and silent (a connection
    // attempt neither fails nor completes). Relayed connections go on.
    void freeze();
    // Cuts the connections held while frozen, as a hung server that is
    // restarted does, and relays later ones again.
    void thaw();
    // How many connections were held, in all.
    int held() const { return m_held; }

private:
    void listen();
    void run();

    int m_targetPort;
    int m_port = 0;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stopping = false;
    std::atomic<bool> m_frozen = false;
    std::atomic<int> m_held = 0;
    std::thread m_thread;
};

} // namespace quillane::test
