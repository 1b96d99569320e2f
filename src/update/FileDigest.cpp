/*
 * Computes a file's SHA-256 as a coroutine. The file is opened, then read in chunks of
 * `chunkBytes`, each fed to one OpenSSL digest context, with a `co_await sleepFor(0)` after each
 * chunk before the next read. Open and read failures throw std::runtime_error naming the path and
 * the system's reason, and any failing digest call throws its own message.
 */
#include "update/FileDigest.h"

#include "core/Async.h"

#include <QByteArray>
#include <QFile>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace quillane {

namespace {

// Frees the context through the unique_ptr on every exit, including the throws below.
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

[[noreturn]] void failRead(const QString& path, const QString& reason)
{
    throw std::runtime_error(QStringLiteral("Cannot read %1 (%2).").arg(path, reason).toStdString());
}

} // namespace

QCoro::Task<QString> sha256OfFile(QString path, qint64 chunkBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failRead(path, file.errorString());

    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("Cannot start a SHA-256 digest.");

    QByteArray buffer(chunkBytes, Qt::Uninitialized);
    for (;;) {
        // read gives 0 at the end of the file and a negative count on error.
        const qint64 count = file.read(buffer.data(), buffer.size());
        if (count < 0)
            failRead(path, file.errorString());
        if (count == 0)
            break;
        if (EVP_DigestUpdate(context.get(), buffer.constData(), static_cast<size_t>(count)) != 1)
            throw std::runtime_error("Cannot compute a SHA-256 digest.");
        // Let the window breathe between chunks.
        co_await sleepFor(0);
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw std::runtime_error("Cannot finish a SHA-256 digest.");
    // toHex writes two lower-case characters per byte, so the 32 bytes of SHA-256 give 64.
    co_return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), length).toHex());
}

} // namespace quillane
