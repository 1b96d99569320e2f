#pragma once

#include <QByteArrayView>

namespace quillane::ed25519 {

inline constexpr qsizetype publicKeySize = 32;
inline constexpr qsizetype signatureSize = 64;

// Checks a pure Ed25519 signature (RFC 8032) of `message` under
// `publicKey`. False for a wrong signature, a key or signature of the wrong
// size, or a key that is not a valid curve point.
bool verify(QByteArrayView publicKey, QByteArrayView signature, QByteArrayView message);

} // namespace quillane::ed25519
