/*
 * Hashing, random and encoding helpers used by the server's state: sha256 yields raw digest bytes,
 * hexOf turns bytes into lowercase text, and randomHex, sessionKey and PasswordDigest build on
 * those two.
 */
#include "tools/devserver/Store.h"

#include <google/protobuf/util/json_util.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace quillane::devserver {

PasswordDigest PasswordDigest::of(const std::string& password)
{
    PasswordDigest result;
    // 16 random bytes give a 32-character hex salt; the digest is SHA-256 of the salt text
    // followed by the password.
    result.salt = randomHex(16);
    result.digest = sha256(result.salt + password);
    return result;
}

bool PasswordDigest::matches(const std::string& password) const
{
    const std::string candidate = sha256(salt + password);
    // The length check comes first because CRYPTO_memcmp compares a fixed count; its time does not
    // depend on where the bytes differ.
    return candidate.size() == digest.size()
        && CRYPTO_memcmp(candidate.data(), digest.data(), digest.size()) == 0;
}

google::protobuf::Timestamp timestampOf(TimePoint time)
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
    google::protobuf::Timestamp ts;
    // For example 2'500'000 microseconds gives 2 seconds and 500'000'000 nanos.
    ts.set_seconds(micros / 1'000'000);
    ts.set_nanos(int(micros % 1'000'000) * 1000);
    return ts;
}

std::string hexOf(const std::string& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        // High nibble first, lowercase: byte 0xAF becomes "af", and empty input gives empty text.
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 15]);
    }
    return text;
}

std::string randomHex(int bytes)
{
    std::string raw(size_t(bytes), '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes) != 1)
        throw std::runtime_error("no random bytes");
    return hexOf(raw);
}

std::string sessionKey(const std::string& token)
{
    // 64 hex characters, the form used as the key of the sessions map.
    return hexOf(sha256(token));
}

std::string sha256(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    // Raw 32 bytes, not text; callers wanting text pass the result to hexOf.
    return std::string(reinterpret_cast<const char*>(digest), size);
}

std::string jsonOf(const google::protobuf::Message& message)
{
    std::string json;
    google::protobuf::util::JsonPrintOptions options;
    // Keeps field names as written in the .proto file instead of lowerCamelCase.
    options.preserve_proto_field_names = true;
    (void)google::protobuf::util::MessageToJsonString(message, &json, options);
    return json;
}

} // namespace quillane::devserver
