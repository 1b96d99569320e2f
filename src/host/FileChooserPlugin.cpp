#include "host/FileChooserPlugin.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace quillane {

namespace {

QString nameFilter(const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& ext : extensions)
        patterns << "*." + ext;
    return QString("Files (%1)").arg(patterns.join(' '));
}

std::optional<PickedFile> readPicked(const QString& path)
{
    QFile file(path);
    if (file.size() > NativeFileChooser::maximumFileSize || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PickedFile{QFileInfo(path).fileName(), file.readAll()};
}

} // namespace

void NativeFileChooser::pickFile(const QStringList& extensions,
                                 std::function<void(std::optional<PickedFile>)> done)
{
    auto* dialog = new QFileDialog(m_window, "Choose a file");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!extensions.isEmpty())
        dialog->setNameFilter(nameFilter(extensions));
    // Exactly one of the two fires; `finished` covers cancel and close.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& path) {
        *answered = true;
        done(readPicked(path));
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [done, answered](int) {
        if (!*answered)
            done(std::nullopt);
    });
    dialog->open();
}

} // namespace quillane
