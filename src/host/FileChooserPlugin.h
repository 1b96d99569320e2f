#pragma once

#include "host_api/PluginRegistry.h"

#include <QPointer>
#include <QWidget>

namespace quillane {

// Opens a window-modal file dialog without a nested event loop and reads the
// chosen file once the user has picked it.
class NativeFileChooser final : public FileChooserPlugin {
public:
    // Logos are small; anything larger than this is refused as unreadable.
    static constexpr qint64 maximumFileSize = 32 * 1024 * 1024;

    explicit NativeFileChooser(QWidget* window) : m_window(window) {}
    void pickFile(const QStringList& extensions,
                  std::function<void(std::optional<PickedFile>)> done) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace quillane
