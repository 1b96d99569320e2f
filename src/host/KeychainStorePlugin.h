#pragma once

#include "host_api/PluginRegistry.h"

namespace quillane {

// The platform's secure store through QtKeychain. The insecure plain-file
// fallback stays off: where no secure store exists, every call fails.
class KeychainStore final : public KeychainPlugin {
public:
    static constexpr const char* service = "Quillane";

    void read(const QString& key, std::function<void(Status, QString)> done) override;
    void write(const QString& key, const QString& value, std::function<void(Status)> done) override;
    void remove(const QString& key, std::function<void(Status)> done) override;
};

} // namespace quillane
