#pragma once
// What a sign-in at the identity service comes to. The caller tells the
// outcomes apart by their type.

#include <QString>

#include <chrono>
#include <variant>

namespace quillane {

// Signed in; the token is usable as the console's bearer token.
struct IdentityOk {
    QString token;
    std::chrono::seconds idleTimeout{0};
};

// The identity service answered with an error status other than
// unavailable or deadline exceeded.
struct IdentityRefused {
    // The status message, or the status code's name when it carries none.
    QString message;
    // Status 16 whose message mentions a second factor.
    bool secondFactorRequired = false;
    // Status 5 or 12: the service does not know the user or offers no
    // sign-in, so the console's own sign-in is to be tried.
    bool consoleFallback = false;
};

// Accepted, but the account must first change its password or enrol a
// second factor at the identity service.
struct IdentityRestricted {
};

// Not reachable, no answer in time, or a failure without a status.
struct IdentityUnavailable {
};

using IdentityResult = std::variant<IdentityOk, IdentityRefused, IdentityRestricted, IdentityUnavailable>;

} // namespace quillane
