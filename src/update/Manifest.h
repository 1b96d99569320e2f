#pragma once

#include "update/AppEntry.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>

namespace quillane {

// A verified update manifest: its sequence number and its "apps" object,
// whose entries are read only when asked for.
class Manifest {
public:
    // `apps` must be a JSON object.
    Manifest(qint64 seq, std::shared_ptr<const nlohmann::json> apps);

    qint64 seq() const { return m_seq; }
    const nlohmann::json& apps() const { return *m_apps; }

    // This application's entry; none when the manifest says nothing about
    // this application. Fails with ManifestException when the entry is
    // there but cannot be read.
    std::optional<AppEntry> app() const;

private:
    qint64 m_seq;
    std::shared_ptr<const nlohmann::json> m_apps;
};

} // namespace quillane
