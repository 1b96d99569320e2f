#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace quillane {

// A release of this application offered by the update manifest (the entry's
// "latest" object).
struct Release {
    QString zipSha256; // 64 lower-case hexadecimal characters
    qint64 zipSize = 0; // 1 or more
    QString version;
    qint64 build = 0;
    QString zipUrl; // checked to be https when downloading
    QString notes; // empty when absent

    bool operator==(const Release&) const = default;

    // Reads the "latest" object; fails with ManifestException.
    static Release fromJson(const nlohmann::json& object);
};

} // namespace quillane
