/*
 * Computes and checks six-digit time-based codes, and builds the provisioning link for an
 * authenticator app. totpCode and totpMatches both turn a time into a 30-second step with stepOf
 * and pass it to codeAt, which signs the step with HMAC-SHA1 and truncates the result.
 * totpProvisioningUri encodes the raw secret with base32 for the link.
 */
#include "tools/devserver/Totp.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <cstdio>

namespace quillane::devserver {

namespace {

constexpr std::int64_t stepSeconds = 30;

std::string codeAt(const std::string& secret, std::int64_t counter)
{
    // The counter goes into eight bytes, most significant first: the loop fills from the last byte
    // and shifts eight bits each round.
    unsigned char message[8];
    for (int i = 7; i >= 0; --i) {
        message[i] = static_cast<unsigned char>(counter & 0xff);
        counter >>= 8;
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha1(), secret.data(), int(secret.size()), message, sizeof message, mac, &size);
    // The low four bits of the last MAC byte choose where four bytes are read. SHA-1 gives a
    // 20-byte MAC, so the offset is at most 15 and offset + 3 stays inside it. Masking the top bit
    // keeps the value a non-negative 31-bit number.
    const int offset = mac[size - 1] & 0x0f;
    const std::uint32_t binary = (std::uint32_t(mac[offset] & 0x7f) << 24) | (std::uint32_t(mac[offset + 1]) << 16)
        | (std::uint32_t(mac[offset + 2]) << 8) | std::uint32_t(mac[offset + 3]);
    char text[8];
    // %06u keeps leading zeros, so 42 becomes "000042". Six digits and the terminator fit the
    // eight-byte buffer.
    std::snprintf(text, sizeof text, "%06u", unsigned(binary % 1'000'000));
    return text;
}

std::int64_t stepOf(std::chrono::system_clock::time_point time)
{
    // Whole seconds since the epoch, divided by 30 and rounded down. For example, 95 seconds gives
    // step 3.
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count() / stepSeconds;
}

std::string base32(const std::string& bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        // Each byte adds eight bits, and each full five bits emits one letter. Two bytes (16 bits)
        // give three letters with one bit left over. A 20-byte secret (160 bits) gives exactly 32
        // letters.
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 5) {
            out.push_back(alphabet[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    // Leftover bits are padded with zeros on the right to make one last letter. No "=" padding is
    // added.
    if (bits > 0)
        out.push_back(alphabet[(buffer << (5 - bits)) & 31]);
    return out;
}

} // namespace

std::string totpCode(const std::string& secret, std::chrono::system_clock::time_point time)
{
    return codeAt(secret, stepOf(time));
}

bool totpMatches(const std::string& secret, const std::string& code, std::chrono::system_clock::time_point time)
{
    // An empty secret never matches, and neither does a code of any length other than six.
    if (secret.empty() || code.size() != 6)
        return false;
    bool match = false;
    const std::int64_t step = stepOf(time);
    // All three steps are compared and the results are ORed, with CRYPTO_memcmp, so the work done
    // is the same whichever step matches.
    for (std::int64_t s = step - 1; s <= step + 1; ++s) {
        const std::string expected = codeAt(secret, s);
        match |= CRYPTO_memcmp(expected.data(), code.data(), 6) == 0;
    }
    return match;
}

std::string totpProvisioningUri(const std::string& username, const std::string& secret)
{
    return "otpauth://totp/Quillane:" + username + "?secret=" + base32(secret) + "&issuer=Quillane";
}

const std::string& developmentTotpSecret()
{
    static const std::string secret = "quillane-development-second-factor";
    return secret;
}

} // namespace quillane::devserver
