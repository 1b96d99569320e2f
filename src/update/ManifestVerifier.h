#pragma once

#include "update/Manifest.h"
#include "update/TrustedKeys.h"

#include <QByteArrayView>
#include <QString>

namespace quillane {

// Checks the signed envelope of the update manifest and reads its payload.
//
// The envelope is {"schema":1,"key_id":...,"payload":<Base64>,"sig":<Base64>};
// the Ed25519 signature covers the decoded payload bytes exactly as they
// arrived, and the payload is parsed only after the signature holds.
class ManifestVerifier {
public:
    explicit ManifestVerifier(TrustedKeyTable keys = trusted_keys::builtIn());

    // Verifies the manifest text and returns its payload. Fails with
    // ManifestException naming the first check that failed.
    Manifest verify(const QString& text) const;
    // The same for the body bytes as received; bytes that are not UTF-8
    // count as text that is not JSON.
    Manifest verifyBytes(QByteArrayView utf8) const;

private:
    TrustedKeyTable m_keys;
};

} // namespace quillane
