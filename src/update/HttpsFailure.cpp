/*
 * Turns an HttpsError into an UpdateException worded by the caller, filling %1 with the error's
 * detail or HTTP status where the wording takes one.
 */
#include "update/HttpsFailure.h"

#include "update/UpdateException.h"

namespace quillane {

void throwHttpsFailure(const HttpsError& error, const HttpsFailureWording& wording)
{
    switch (error.kind()) {
    case HttpsError::Kind::notSecure:
        // This kind uses the shared sentence, not the caller's wording.
        throw UpdateException(notSecureUpdateAddress);
    case HttpsError::Kind::timedOut:
        throw UpdateException(wording.timedOut);
    case HttpsError::Kind::unreachable:
        throw UpdateException(QString::fromUtf8(wording.unreachable).arg(error.detail()));
    case HttpsError::Kind::untrusted:
        throw UpdateException(QString::fromUtf8(wording.untrusted).arg(error.detail()));
    case HttpsError::Kind::status:
        throw UpdateException(QString::fromUtf8(wording.answered).arg(error.status()));
    case HttpsError::Kind::tooLarge:
        throw UpdateException(wording.tooLarge);
    // These kinds break out of the switch, so the original error is thrown again below.
    case HttpsError::Kind::notText:
    case HttpsError::Kind::other:
        break;
    }
    throw error;
}

} // namespace quillane
