#pragma once
// The user-facing text of a failed HTTPS fetch from the update store. The
// manifest fetch and the installer's download fail in the same ways and
// word them alike; each passes its own wording, which names the far end
// ("update store", "update server") and the payload.

#include "update/HttpsGetter.h"

namespace quillane {

inline constexpr const char* notSecureUpdateAddress = "The update address is not a secure web address.";

// One sentence per kind of failure; `%1` is filled in where noted.
struct HttpsFailureWording {
    const char* timedOut;
    const char* tooLarge;
    const char* answered;    // %1: the HTTP status
    const char* unreachable; // %1: the system's message
    const char* untrusted;   // %1: the system's message
};

// Throws the UpdateException that words `error`; rethrows `error` itself
// for the kinds that have no wording (not text, other).
[[noreturn]] void throwHttpsFailure(const HttpsError& error, const HttpsFailureWording& wording);

} // namespace quillane
