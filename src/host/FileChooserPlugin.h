#pragma once

#include "host_api/PluginRegistry.h"

#include <QPointer>
#include <QWidget>

namespace quillane {

// Reads at most `byteLimit` + 1 bytes of the file at `path`: one byte more
// than the limit tells the caller the file is over it, at any size.
PickedFile readPickedFile(const QString& path, qint64 byteLimit);

// A name filter that matches the extensions in any case ("*.[pP][nN][gG]").
QString caseFreeNameFilter(const QString& label, const QStringList& extensions);

// Opens a window-modal file dialog without a nested event loop and reads the
// chosen file once the user has picked it.
class NativeFileChooser final : public FileChooserPlugin {
public:
    explicit NativeFileChooser(QWidget* window) : m_window(window) {}
    void pickFile(const QString& filterLabel, const QStringList& extensions, qint64 byteLimit,
                  std::function<void(std::optional<PickedFile>)> done) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace quillane
