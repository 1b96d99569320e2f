// Fuzzes the update manifest readers with untrusted bytes.
//
// The first input byte chooses how the rest is used:
//   bit 0 clear: the rest is the manifest text as fetched (envelope parsing,
//                Base64 and signature checks);
//   bit 0 set:   the rest is a payload, signed here with a key made at
//                start-up, so the payload and entry readers are reached too
//                (bit 1 picks the URL-safe Base64 alphabet).
// Every input also goes through the Base64 and UTF-8 checks, compared with
// Qt's own encoder and decoder.
//
// A failure is anything other than ManifestException escaping, a crash, a
// sanitizer report, or a disagreement with Qt.

#include "update/Base64.h"
#include "update/Manifest.h"
#include "update/ManifestException.h"
#include "update/ManifestVerifier.h"
#include "update/Utf8.h"

#include <QByteArray>
#include <QStringDecoder>

#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace quillane;

namespace {

EVP_PKEY* signingKey()
{
    static EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    return key;
}

QByteArray sign(const QByteArray& message)
{
    QByteArray signature(64, '\0');
    size_t size = 64;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, signingKey());
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
    EVP_MD_CTX_free(ctx);
    return signature;
}

const ManifestVerifier& verifier()
{
    static const ManifestVerifier instance = [] {
        QByteArray raw(32, '\0');
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(signingKey(), reinterpret_cast<unsigned char*>(raw.data()), &size);
        return ManifestVerifier({{QStringLiteral("apps-1"), QString::fromLatin1(raw.toBase64())}});
    }();
    return instance;
}

[[noreturn]] void disagreement(const char* what)
{
    std::fprintf(stderr, "disagreement: %s\n", what);
    std::abort();
}

void checkBase64(const QByteArray& text)
{
    const auto decoded = base64::decode(std::string_view(text.constData(), size_t(text.size())));
    if (!decoded)
        return;
    // Strict decoding is canonical: the bytes encode back to the same text
    // in one of the two alphabets.
    if (decoded->toBase64() != text && decoded->toBase64(QByteArray::Base64UrlEncoding) != text)
        disagreement("base64 accepted a text that is not the canonical encoding");
}

void checkUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (utf8::isValid(bytes) == decoder.hasError())
        disagreement("utf-8 check differs from Qt's decoder");
    if (utf8::isValid(bytes) && utf8::decode(bytes)->toUtf8() != bytes)
        disagreement("utf-8 text does not round-trip");
}

void verify(const QByteArray& text)
{
    try {
        const Manifest manifest = verifier().verifyBytes(text);
        (void)manifest.app();
    } catch (const ManifestException& error) {
        if (error.message().isEmpty())
            disagreement("empty message");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    checkBase64(rest);
    checkUtf8(rest);

    if ((mode & 1) == 0) {
        verify(rest);
        return 0;
    }
    const auto encoding = (mode & 2) ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding;
    const QByteArray envelope = "{\"schema\":1,\"key_id\":\"apps-1\",\"payload\":\"" + rest.toBase64(encoding)
        + "\",\"sig\":\"" + sign(rest).toBase64(encoding) + "\"}";
    verify(envelope);
    return 0;
}
