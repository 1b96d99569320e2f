#include "support/TcpRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quillane::test {

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Writes everything; false when the peer is gone.
bool sendAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE,
        // which would end the test program.
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// One relayed connection: the client's end and the server's.
struct Link {
    int client;
    int server;
};

// Moves what `from` has to `to`; false when either end is done.
bool forward(int from, int to)
{
    char buffer[65536];
    // A return of 0 means that end closed; forward then returns false and run() closes both
    // descriptors, so a close on either side reaches the other.
    const ssize_t received = ::recv(from, buffer, sizeof buffer, 0);
    if (received < 0 && errno == EINTR)
        return true;
    return received > 0 && sendAll(to, buffer, received);
}

} // namespace

TcpRelay::TcpRelay(int targetPort) : m_targetPort(targetPort)
{
    start();
}

TcpRelay::~TcpRelay()
{
    stop();
}

Endpoint TcpRelay::endpoint(const Endpoint& target) const
{
    return Endpoint{QStringLiteral("127.0.0.1"), m_port, target.authority};
}

void TcpRelay::listen()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = loopback(m_port);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listener);
        m_listener = -1;
        throw std::runtime_error("the relay cannot listen on port " + std::to_string(m_port));
    }
    // On the first listen m_port is 0 and the system picks; getsockname reads the choice back so
    // later listens reuse it.
    m_port = ntohs(address.sin_port);
}

void TcpRelay::start()
{
    if (running())
        return;
    listen();
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        throw std::runtime_error("the relay cannot make its wake-up pipe");
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
}

void TcpRelay::stop()
{
    if (!running())
        return;
    m_stopping = true;
    // The byte only wakes run() out of poll so it sees m_stopping; without it the join could wait
    // for socket traffic that never comes.
    const char wake = 1;
    (void)::write(m_wake[1], &wake, 1);
    m_thread.join();
    for (int* fd : {&m_listener, &m_wake[0], &m_wake[1]}) {
        ::close(*fd);
        *fd = -1;
    }
}

void TcpRelay::freeze()
{
    m_frozen = true;
}

void TcpRelay::thaw()
{
    m_frozen = false;
    const char wake = 1;
    (void)::write(m_wake[1], &wake, 1);
}

void TcpRelay::run()
{
    std::vector<Link> links;
    std::vector<int> held;
    while (!m_stopping) {
        // Entry 0 is the pipe and entry 1 the listener; link i sits at 2+2i for its client and
        // 3+2i for its server, as the loop below reads them.
        std::vector<pollfd> watched = {{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const Link& link : links) {
            watched.push_back({link.client, POLLIN, 0});
            watched.push_back({link.server, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            break;
        if (watched[0].revents & POLLIN) {
            char drained[16];
            (void)::read(m_wake[0], drained, sizeof drained);
        }
        // Held sockets close on the first pass after thaw(), whatever woke the poll.
        if (!m_frozen) {
            for (const int fd : std::exchange(held, {}))
                ::close(fd);
        }
        if (watched[1].revents & POLLIN) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0 && m_frozen) {
                held.push_back(client);
                ++m_held;
            } else if (client >= 0) {
                const int server = connectTo(m_targetPort);
                if (server >= 0)
                    links.push_back({client, server});
                else
                    ::close(client);
            }
        }
        // Links accepted just now are not in `watched` yet.
        const size_t polled = (watched.size() - 2) / 2;
        // Surviving links go to `kept`. With three links polled and one accepted in this pass,
        // watched has 8 entries and polled is (8-2)/2 = 3, so link 3 is kept unread until the next
        // poll includes it.
        std::vector<Link> kept;
        for (size_t i = 0; i < links.size(); ++i) {
            const Link& link = links[i];
            bool open = true;
            if (i < polled) {
                const short fromClient = watched[2 + 2 * i].revents;
                const short fromServer = watched[3 + 2 * i].revents;
                if (fromClient & (POLLIN | POLLHUP | POLLERR))
                    open = forward(link.client, link.server);
                // The server end is read only while the link is still open, so a link its client
                // side already ended is not read again.
                if (open && (fromServer & (POLLIN | POLLHUP | POLLERR)))
                    open = forward(link.server, link.client);
            }
            if (open) {
                kept.push_back(link);
            } else {
                ::close(link.client);
                ::close(link.server);
            }
        }
        links = std::move(kept);
    }
    // Going down cuts every connection, as a server's end does.
    for (const int fd : held)
        ::close(fd);
    for (const Link& link : links) {
        ::close(link.client);
        ::close(link.server);
    }
}

} // namespace quillane::test
