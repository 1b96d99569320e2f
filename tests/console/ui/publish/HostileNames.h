#pragma once
// Names from the server that read as something else when they are not
// isolated: direction overrides, and a name that starts in a right-to-left
// script. With what a listing must show of them: each an isolated run, and
// the listing's own text still left to right.

#include "console/ui/widgets/ServerText.h"

#include <QString>

#include <gtest/gtest.h>

namespace quillane::test {

struct HostileName {
    const char* what;
    QString name;
};

inline const HostileName hostileNames[] = {
    {"an override that turns the extension", QStringLiteral("Invoice\u202Egpj.exe")},
    {"an override closed inside the name", QStringLiteral("\u202Eenilnoc\u202C Sports")},
    {"a name that starts in Arabic", QStringLiteral("\u0642\u0646\u0627\u0629 News 24")},
};

// Whether every occurrence of `name` in `text` is a run of its own
// (FIRST STRONG ISOLATE, the name, POP DIRECTIONAL ISOLATE).
inline ::testing::AssertionResult isolatedIn(const QString& text, const QString& name)
{
    const QString run = isolate(name);
    if (text.contains(run) && text.count(name) == text.count(run))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not isolated in: " << text.toStdString();
}

// Whether `text` reads left to right as the console's own text does: its
// first strong character outside an isolated run is not right to left.
inline ::testing::AssertionResult readsLeftToRight(const QString& text)
{
    if (!text.isRightToLeft())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "flips to right to left: " << text.toStdString();
}

} // namespace quillane::test
