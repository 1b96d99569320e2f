#pragma once

#include "update/Release.h"

#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace quillane {

// The lowest build the manifest still supports ("minimum").
struct MinimumBuild {
    qint64 build = 0;
    QString reason; // empty when absent

    bool operator==(const MinimumBuild&) const = default;
    static MinimumBuild fromJson(const nlohmann::json& object);
};

// A build the manifest withdraws (one element of "withdrawn").
struct Withdrawn {
    qint64 build = 0;
    QString reason; // empty when absent

    bool operator==(const Withdrawn&) const = default;
    static Withdrawn fromJson(const nlohmann::json& object);
};

// This application's entry of the update manifest.
struct AppEntry {
    Release latest;
    std::optional<MinimumBuild> minimum; // absent unless "minimum" is an object
    QList<Withdrawn> withdrawn; // elements that are not objects are skipped
    QString bundleId;

    bool operator==(const AppEntry&) const = default;

    // Reads the entry object; fails with ManifestException. The order of
    // the checks decides which message a broken entry gives.
    static AppEntry fromJson(const nlohmann::json& object);
};

} // namespace quillane
