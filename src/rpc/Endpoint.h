#pragma once

#include <QString>

namespace quillane {

// A server by host, port and the TLS server name its certificate must carry.
struct Endpoint {
    QString host;
    int port = 0;
    QString authority;

    QString text() const { return host + ":" + QString::number(port); }
    bool operator==(const Endpoint&) const = default;
};

} // namespace quillane
