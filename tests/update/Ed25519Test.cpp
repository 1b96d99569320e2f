/*
 * Checks ed25519 verify against three RFC 8032 test vectors. It then checks that one-bit changes
 * to key, signature or message, a key or message taken from another vector, an extra byte, and
 * wrong lengths all give false.
 */
#include "update/Ed25519.h"

#include <QByteArray>

#include <gtest/gtest.h>

using quillane::ed25519::verify;

namespace {

// Test vectors 1 to 3 of RFC 8032, section 7.1.
struct Vector {
    const char* publicKey;
    const char* message;
    const char* signature;
};

// Every field is hex; the first vector's message is empty.
const Vector rfcVectors[] = {
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
     "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
     "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
     "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The bytes are taken by value, so the caller's copy stays intact. Only the lowest bit of one byte
// changes.
QByteArray flipped(QByteArray bytes, qsizetype index)
{
    bytes[index] = char(bytes[index] ^ 0x01);
    return bytes;
}

} // namespace

TEST(Ed25519, AcceptsTheRfcVectors)
{
    for (const Vector& v : rfcVectors) {
        SCOPED_TRACE(v.message);
        EXPECT_TRUE(verify(hex(v.publicKey), hex(v.signature), hex(v.message)));
    }
}

TEST(Ed25519, RefusesAnyChangeToKeySignatureOrMessage)
{
    // The third vector is used because its two-byte message has an index 1 to flip.
    const Vector& v = rfcVectors[2];
    const QByteArray key = hex(v.publicKey), signature = hex(v.signature), message = hex(v.message);
    EXPECT_FALSE(verify(flipped(key, 0), signature, message));
    EXPECT_FALSE(verify(key, flipped(signature, 0), message));
    // Byte 0 lies in the first 32-byte half of the 64-byte signature and byte 63 in the second, so
    // both halves are tested.
    EXPECT_FALSE(verify(key, flipped(signature, 63), message));
    EXPECT_FALSE(verify(key, signature, flipped(message, 1)));
    // A trailing zero byte changes only the message's length, which must still fail.
    EXPECT_FALSE(verify(key, signature, message + '\0'));
    // Another vector's key or message.
    EXPECT_FALSE(verify(hex(rfcVectors[1].publicKey), signature, message));
    EXPECT_FALSE(verify(key, signature, hex(rfcVectors[1].message)));
}

TEST(Ed25519, RefusesWrongSizes)
{
    const Vector& v = rfcVectors[1];
    const QByteArray key = hex(v.publicKey), signature = hex(v.signature), message = hex(v.message);
    // The key must be exactly 32 bytes and the signature exactly 64; one byte fewer or one more is
    // refused.
    EXPECT_FALSE(verify(key.left(31), signature, message));
    EXPECT_FALSE(verify(key + '\0', signature, message));
    EXPECT_FALSE(verify(key, signature.left(63), message));
    EXPECT_FALSE(verify(key, signature + '\0', message));
    // All-empty input must give false and not fail in any other way.
    EXPECT_FALSE(verify(QByteArray(), QByteArray(), QByteArray()));
}
