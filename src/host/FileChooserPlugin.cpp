/*
 * Lets the user pick one file through a window-modal file dialog and reads it with a byte cap.
 * pickFile sets a case-free extension filter, opens the dialog without blocking, and calls done
 * exactly once: with the read file on a selection, or with nothing when the dialog finishes
 * without one. readPickedFile returns the file's name with either its bytes or the open or read
 * error.
 */
#include "host/FileChooserPlugin.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace quillane {

QString caseFreeNameFilter(const QString& label, const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& ext : extensions) {
        QString pattern = u"*."_qs;
        for (QChar c : ext) {
            // Letters become a class of both cases, so "png" gives "*.[pP][nN][gG]"; characters
            // without case stay as they are.
            if (c.toLower() != c.toUpper())
                pattern += u'[' + c.toLower() + c.toUpper() + u']';
            else
                pattern += c;
        }
        patterns << pattern;
    }
    return QStringLiteral("%1 (%2)").arg(label, patterns.join(u' '));
}

PickedFile readPickedFile(const QString& path, qint64 byteLimit)
{
    PickedFile picked{.name = QFileInfo(path).fileName(), .bytes = {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        picked.error = file.errorString();
        return picked;
    }
    // Never more than the limit and one byte, whatever size the file says
    // it has (a special file may say 0 and never end).
    const qint64 wanted = qMax<qint64>(0, byteLimit) + 1;
    picked.bytes = file.read(wanted);
    if (file.error() != QFileDevice::NoError) {
        // A failed read passes on no bytes, only the error, so partial data never reaches the
        // caller.
        picked.bytes.clear();
        picked.error = file.errorString();
    }
    return picked;
}

void NativeFileChooser::pickFile(const QString& filterLabel, const QStringList& extensions, qint64 byteLimit,
                                 std::function<void(std::optional<PickedFile>)> done)
{
    auto* dialog = new QFileDialog(m_window, "Choose a file");
    // The dialog deletes itself on close, and the connections below, made with the dialog as
    // context, go with it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!extensions.isEmpty())
        dialog->setNameFilter(caseFreeNameFilter(filterLabel, extensions));
    // Exactly one of the two fires; `finished` covers cancel and close.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered, byteLimit](const QString& path) {
        *answered = true;
        done(readPickedFile(path, byteLimit));
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [done, answered](int) {
        if (!*answered)
            done(std::nullopt);
    });
    dialog->open();
}

} // namespace quillane
