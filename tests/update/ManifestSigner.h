#pragma once
// Signs update manifests in tests with an Ed25519 key made at run time.

#include "update/TrustedKeys.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace quillane::test {

class ManifestSigner {
public:
    ManifestSigner();
    ~ManifestSigner();

    // The public key as standard Base64 (44 characters).
    QString publicKeyBase64() const;
    // A table that trusts this key under `keyId`.
    TrustedKeyTable table(const QString& keyId = QStringLiteral("apps-1")) const;
    // The 64-byte signature of `message`.
    QByteArray sign(const QByteArray& message) const;

    // An envelope object around `payload` (signed as given), as JSON that a
    // test may change before it is written out.
    nlohmann::json envelope(const QByteArray& payload, const std::string& keyId = "apps-1") const;
    // The envelope around the JSON text of `payload`, as text.
    std::string signedText(const nlohmann::json& payload) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

// Standard Base64 with padding, as std::string for JSON values.
std::string toBase64(const QByteArray& bytes);

// A payload with one well-formed entry for this application.
nlohmann::json samplePayload(qint64 seq = 5);
// A well-formed entry for this application ("latest" build 11).
nlohmann::json sampleEntry();

} // namespace quillane::test
