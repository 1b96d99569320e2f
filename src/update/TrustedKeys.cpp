#include "update/TrustedKeys.h"

// The key comes from the build (src/update/build_settings.cmake).
#ifndef QUILLANE_UPDATE_KEY_APPS_1
#define QUILLANE_UPDATE_KEY_APPS_1 "REPLACE_WITH_APPS_1_ED25519_PUBLIC_KEY_BASE64"
#endif

namespace quillane::trusted_keys {

const TrustedKeyTable& builtIn()
{
    static const TrustedKeyTable table{
        {QStringLiteral("apps-1"), QStringLiteral(QUILLANE_UPDATE_KEY_APPS_1)},
    };
    return table;
}

} // namespace quillane::trusted_keys
