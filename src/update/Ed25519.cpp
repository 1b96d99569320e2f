#include "update/Ed25519.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

namespace quillane::ed25519 {

namespace {

struct KeyFree { void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); } };
struct ContextFree { void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); } };

const unsigned char* bytes(QByteArrayView view)
{
    // An empty view may carry a null pointer; OpenSSL wants a valid one.
    static const unsigned char empty = 0;
    return view.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(view.data());
}

bool verifyOnce(QByteArrayView publicKey, QByteArrayView signature, QByteArrayView message)
{
    if (publicKey.size() != publicKeySize || signature.size() != signatureSize)
        return false;
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, bytes(publicKey), size_t(publicKey.size())));
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, ContextFree> ctx(EVP_MD_CTX_new());
    // Ed25519 hashes internally: no digest is named, and the whole message
    // goes in one call (one-shot verification, no pre-hashing).
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), bytes(signature), size_t(signature.size()), bytes(message),
                            size_t(message.size()))
        == 1;
}

} // namespace

bool verify(QByteArrayView publicKey, QByteArrayView signature, QByteArrayView message)
{
    const bool valid = verifyOnce(publicKey, signature, message);
    // A refused key or signature leaves entries in this thread's OpenSSL
    // error queue; the TLS code on the same thread reads that queue, so
    // nothing may be left behind.
    ERR_clear_error();
    return valid;
}

} // namespace quillane::ed25519
