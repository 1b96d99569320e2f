/*
 * Holds the host's native plug-ins and records each one's name in the order it was registered.
 */
#include "host/HostPluginRegistry.h"

#include "host/FileChooserPlugin.h"
#include "host/KeychainStorePlugin.h"

namespace quillane {

void HostPluginRegistry::registerFileChooser(std::unique_ptr<FileChooserPlugin> plugin)
{
    m_fileChooser = std::move(plugin);
    // Registering a second time replaces the plug-in but appends its name again.
    m_names << fileChooserPluginName;
}

void HostPluginRegistry::registerKeychain(std::unique_ptr<KeychainPlugin> plugin)
{
    m_keychain = std::move(plugin);
    m_names << keychainPluginName;
}

void registerGeneratedPlugins(HostPluginRegistry& registry, QWidget* window)
{
    registry.registerFileChooser(std::make_unique<NativeFileChooser>(window));
    registry.registerKeychain(std::make_unique<KeychainStore>());
}

} // namespace quillane
