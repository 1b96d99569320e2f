#pragma once
// The SHA-256 digest of a file, read back in chunks across turns of the
// event loop so that hashing a large archive never holds up the window.

#include <QCoroTask>
#include <QString>

namespace quillane {

// 64 lower-case hexadecimal characters. A file that cannot be opened or read
// throws std::runtime_error.
QCoro::Task<QString> sha256OfFile(QString path, qint64 chunkBytes = 1024 * 1024);

} // namespace quillane
