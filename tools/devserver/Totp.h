#pragma once
// Time-based one-time codes (RFC 6238: HMAC-SHA1, 30-second steps, six
// digits) for the accounts with a second factor.

#include <chrono>
#include <string>

namespace quillane::devserver {

// The code of `secret` (raw bytes) at `time`.
std::string totpCode(const std::string& secret, std::chrono::system_clock::time_point time);

// Whether `code` is the code of the current step or of one step either
// side (a clock a little off still signs in).
bool totpMatches(const std::string& secret, const std::string& code, std::chrono::system_clock::time_point time);

// "otpauth://totp/Quillane:<user>?secret=<base32>&issuer=Quillane".
std::string totpProvisioningUri(const std::string& username, const std::string& secret);

// The fixed second-factor secret of the seeded development accounts. It
// guards only this loopback server and is never printed.
const std::string& developmentTotpSecret();

} // namespace quillane::devserver
