/*
 * Checks throwHttpsFailure against two wordings: the manifest fetch's ("update store", "too
 * large") and the installer's ("update server", "larger than announced"). For every kind but
 * notText and other it throws an UpdateException with the wording's text, adding the error's
 * detail or HTTP status where there is one. For notText and other it throws the original
 * HttpsError again.
 */
#include "update/HttpsFailure.h"
#include "update/InstallerTexts.h"
#include "update/ManifestTexts.h"
#include "update/UpdateException.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// What throwHttpsFailure throws for `error`: the text of an UpdateException,
// or "rethrown" when the HttpsError itself comes back.
QString outcome(const HttpsError& error, const HttpsFailureWording& wording)
{
    // UpdateException is caught before HttpsError, so the two outcomes stay apart.
    try {
        throwHttpsFailure(error, wording);
    } catch (const UpdateException& e) {
        return e.message();
    } catch (const HttpsError& e) {
        // "another HttpsError" shows a rethrow that changed the kind.
        return e.kind() == error.kind() ? QStringLiteral("rethrown") : QStringLiteral("another HttpsError");
    }
    // This result is reached only if nothing was thrown, and it matches no expected text.
    return QStringLiteral("nothing thrown");
}

TEST(HttpsFailure, WordsEachKindOfFailureInTheCallersWording)
{
    using Kind = HttpsError::Kind;
    // Each case pairs one error with the text expected in each of the two wordings.
    struct Case {
        HttpsError error;
        const char* manifest; // the manifest fetch's wording
        const char* download; // the installer's wording
    };
    const Case cases[] = {
        {{Kind::notSecure, ""}, "The update address is not a secure web address.",
         "The update address is not a secure web address."},
        {{Kind::timedOut, ""}, "The update store did not answer in time.", "The update server did not answer in time."},
        {{Kind::unreachable, "Connection refused"}, "Cannot reach the update store (Connection refused).",
         "Cannot reach the update server (Connection refused)."},
        {{Kind::untrusted, "self-signed certificate"},
         "The update store could not be trusted (self-signed certificate).",
         "The update server could not be trusted (self-signed certificate)."},
        {{Kind::status, "", 404}, "The update store answered 404.", "The update server answered 404."},
        {{Kind::tooLarge, ""}, "The update manifest is too large.",
         "The download is larger than announced; it was stopped."},
        {{Kind::notText, ""}, "rethrown", "rethrown"},
        {{Kind::other, "reset"}, "rethrown", "rethrown"},
    };
    // The trace names the failing case by its installer text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.download);
        EXPECT_EQ(outcome(c.error, manifest_texts::fetchWording), QString::fromUtf8(c.manifest));
        EXPECT_EQ(outcome(c.error, installer_texts::downloadWording), QString::fromUtf8(c.download));
    }
}

} // namespace
