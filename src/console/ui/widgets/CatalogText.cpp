/*
 * Turns a bundle kind number from the wire enumeration into the word the screens show; only the
 * three known kinds get their own word.
 */
#include "console/ui/widgets/CatalogText.h"

#include "wire/Wire.h"

namespace quillane {

QString bundleKindText(int kind)
{
    switch (kind) {
    case cv1::BUNDLE_KIND_BASE:
        return QStringLiteral("Base");
    case cv1::BUNDLE_KIND_ADDON:
        return QStringLiteral("Add-on");
    case cv1::BUNDLE_KIND_FILMS:
        return QStringLiteral("Films");
    default:
        return QStringLiteral("Not set");
    }
}

} // namespace quillane
