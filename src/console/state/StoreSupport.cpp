#include "console/state/StoreSupport.h"

#include "console/state/NumberParsing.h"

namespace quillane {

ApiError storeGone()
{
    return ApiError(1, ApiError::statusName(1));
}

qint32 wireNumber(qint64 value)
{
    if (!fitsWireNumber(value))
        throw ApiError(3, QStringLiteral("The number %1 is out of range.").arg(value));
    return qint32(value);
}

} // namespace quillane
