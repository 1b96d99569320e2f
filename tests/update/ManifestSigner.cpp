/*
 * Makes a fresh Ed25519 key pair for each ManifestSigner and builds signed manifest envelopes and
 * sample payloads for tests. The OpenSSL key lives in the private Key struct, whose destructor
 * frees it. envelope signs the exact payload bytes it is given and stores both payload and
 * signature as padded standard Base64; signedText first dumps the payload JSON, so the bytes
 * signed are the bytes embedded.
 */
#include "ManifestSigner.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace quillane::test {

struct ManifestSigner::Key {
    EVP_PKEY* key = nullptr;
    ~Key() { EVP_PKEY_free(key); }
};

ManifestSigner::ManifestSigner()
    : m_key(std::make_unique<Key>())
{
    m_key->key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!m_key->key)
        throw std::runtime_error("cannot make an Ed25519 key");
}

// Defaulted here, where Key is a complete type, as unique_ptr<Key> needs to destroy it.
ManifestSigner::~ManifestSigner() = default;

QString ManifestSigner::publicKeyBase64() const
{
    // An Ed25519 public key is 32 raw bytes, which Base64 turns into 44 characters.
    QByteArray raw(32, '\0');
    size_t size = size_t(raw.size());
    EVP_PKEY_get_raw_public_key(m_key->key, reinterpret_cast<unsigned char*>(raw.data()), &size);
    return QString::fromLatin1(raw.toBase64());
}

TrustedKeyTable ManifestSigner::table(const QString& keyId) const
{
    return {{keyId, publicKeyBase64()}};
}

QByteArray ManifestSigner::sign(const QByteArray& message) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 signatures are 64 bytes; with no digest given, EVP_DigestSign signs the message in
    // one call, without hashing it first.
    QByteArray signature(64, '\0');
    size_t size = size_t(signature.size());
    const bool ok = EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key->key) == 1
        && EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size,
                          reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()))
            == 1;
    // The context is freed before the possible throw, so both paths release it.
    EVP_MD_CTX_free(ctx);
    if (!ok)
        throw std::runtime_error("cannot sign");
    return signature;
}

nlohmann::json ManifestSigner::envelope(const QByteArray& payload, const std::string& keyId) const
{
    // The signature covers the raw payload bytes, not their Base64 text.
    return {{"schema", 1}, {"key_id", keyId}, {"payload", toBase64(payload)}, {"sig", toBase64(sign(payload))}};
}

std::string ManifestSigner::signedText(const nlohmann::json& payload) const
{
    return envelope(QByteArray::fromStdString(payload.dump())).dump();
}

std::string toBase64(const QByteArray& bytes)
{
    return bytes.toBase64().toStdString();
}

nlohmann::json sampleEntry()
{
    return {
        {"name", "Quillane"},
        {"bundle_id", "com.velmora.quillane"},
        {"latest",
         {{"zip_sha256", std::string(64, 'a')},
          {"zip_size", 1024},
          {"version", "1.0.1"},
          {"build", 11},
          {"zip_url", "https://updates.test/quillane-11.zip"},
          {"notes", "Fixes."}}},
    };
}

nlohmann::json samplePayload(qint64 seq)
{
    return {{"schema", 1}, {"seq", seq}, {"published_at", "2024-05-01T10:00:00Z"}, {"apps", {{"quillane", sampleEntry()}}}};
}

} // namespace quillane::test
