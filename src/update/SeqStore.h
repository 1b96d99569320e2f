#pragma once

#include "update/AppEntry.h"

#include <QString>

#include <optional>

namespace quillane {

class Manifest;

// Remembers the highest accepted manifest sequence number in "seq.json" of
// the update directory, so that an older manifest can be refused.
class SeqStore {
public:
    explicit SeqStore(QString updateDirectory);

    const QString& directory() const { return m_directory; }
    QString filePath() const;

    // The stored number; 0 when the file is missing, unreadable or not
    // {"seq":<integer>}. Never fails.
    qint64 highest() const;

    // Stores `seq` when it is higher than `highest()`. The file is replaced
    // in one step, so a reader sees either the old or the new number.
    // Failures of the file system throw std::runtime_error.
    void accept(qint64 seq);

private:
    QString m_directory;
};

// The anti-rollback rule applied right after a manifest was verified:
// refuses (ManifestException) a manifest older than the highest accepted
// one, reads this application's entry, and only then stores the manifest's
// number. An entry that cannot be read therefore stores nothing.
std::optional<AppEntry> acceptManifest(const Manifest& manifest, SeqStore& store);

} // namespace quillane
