/*
 * Keeps the highest accepted manifest seq in seq.json under the update directory. highest reads it
 * back and treats every problem as 0. accept writes a larger number through a temporary file,
 * fsync and rename, and acceptManifest joins the two into the anti-rollback rule. File errors
 * become std::runtime_error built by fileError, while a rollback is a ManifestException.
 */
#include "update/SeqStore.h"

#include "update/Manifest.h"
#include "update/ManifestException.h"
#include "update/ManifestFields.h"
#include "update/ManifestTexts.h"
#include "update/Utf8.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace quillane {

namespace {

[[noreturn]] void fileError(const QString& what, const QString& detail = {})
{
    // With a detail the text reads like "Cannot write /x/seq.json.tmp (No space left on device).";
    // without one, a full stop is added.
    const QString text = detail.isEmpty() ? what + u'.' : QStringLiteral("%1 (%2).").arg(what, detail);
    throw std::runtime_error(text.toStdString());
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Makes a finished rename durable: the directory entry is flushed too.
void syncDirectory(const QString& directory)
{
    // A directory that cannot be opened is skipped without an error; the rename has already
    // happened, and only its durability is not forced.
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

SeqStore::SeqStore(QString updateDirectory)
    : m_directory(std::move(updateDirectory))
{
}

QString SeqStore::filePath() const
{
    return m_directory + QStringLiteral("/seq.json");
}

qint64 SeqStore::highest() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    if (!utf8::isValid(bytes))
        return 0;
    const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!json.is_object())
        return 0;
    const nlohmann::json* seq = manifest_fields::find(json, "seq");
    // A seq that integerValue rejects also reads as 0.
    return seq ? manifest_fields::integerValue(*seq).value_or(0) : 0;
}

void SeqStore::accept(qint64 seq)
{
    // An equal or lower number writes nothing, so accepting the same seq twice leaves the file
    // untouched.
    if (highest() >= seq)
        return;
    if (!QDir().mkpath(m_directory))
        fileError(QStringLiteral("Cannot create the folder %1").arg(m_directory));

    const QString target = filePath();
    const QString temporary = target + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fileError(QStringLiteral("Cannot write %1").arg(temporary), file.errorString());
    // The file holds only {"seq":N}, for example {"seq":42}, which highest() reads back.
    const QByteArray content = QByteArrayLiteral("{\"seq\":") + QByteArray::number(seq) + '}';
    if (file.write(content) != content.size() || !file.flush())
        fileError(QStringLiteral("Cannot write %1").arg(temporary), file.errorString());
    // The bytes must be on disk before the new name points at them, or a
    // crash could leave an empty "seq.json" (which reads as 0).
    if (::fsync(file.handle()) != 0)
        fileError(QStringLiteral("Cannot write %1").arg(temporary), systemError());
    file.close();
    // rename(2) replaces the old file in one step; QFile::rename would not
    // overwrite it.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
        fileError(QStringLiteral("Cannot replace %1").arg(target), systemError());
    syncDirectory(m_directory);
}

std::optional<AppEntry> acceptManifest(const Manifest& manifest, SeqStore& store)
{
    const qint64 highest = store.highest();
    // Only a strictly lower seq is refused: with 7 stored, a manifest of seq 7 passes and stores
    // nothing new, while one of seq 6 throws.
    if (manifest.seq() < highest)
        throw ManifestException(manifest_texts::olderManifest(manifest.seq(), highest));
    std::optional<AppEntry> entry = manifest.app();
    store.accept(manifest.seq());
    return entry;
}

} // namespace quillane
