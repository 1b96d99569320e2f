#pragma once

#include "host_api/PluginRegistry.h"

#include <memory>
#include <vector>

namespace quillane {

class HostPluginRegistry final : public PluginRegistry {
public:
    void registerFileChooser(std::unique_ptr<FileChooserPlugin> plugin);
    void registerKeychain(std::unique_ptr<KeychainPlugin> plugin);

    QStringList pluginNames() const override { return m_names; }
    FileChooserPlugin* fileChooser() const override { return m_fileChooser.get(); }
    KeychainPlugin* keychain() const override { return m_keychain.get(); }

private:
    QStringList m_names; // in order of registration
    std::unique_ptr<FileChooserPlugin> m_fileChooser;
    std::unique_ptr<KeychainPlugin> m_keychain;
};

// Registers the two native plug-ins: the file chooser first, the keychain second.
void registerGeneratedPlugins(HostPluginRegistry& registry, QWidget* window);

} // namespace quillane
