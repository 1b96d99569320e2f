// Stand-in for the system's codesign, for "codesign --verify [--deep]
// [--strict] BUNDLE". This platform has no code signatures of that kind:
// the stand-in checks the bundle's structure and that no link in it leads
// outside it, and says that it verified no signature.

#include "Bundle.h"

#include <cstdio>
#include <string>

namespace {

void printError(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

} // namespace

int main(int argc, char** argv)
{
    bool verify = false;
    bool understood = true;
    std::string bundle;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--verify")
            verify = true;
        else if (argument == "--deep" || argument == "--strict" || argument == "-v")
            continue;
        else if (!argument.empty() && argument[0] != '-' && bundle.empty())
            bundle = argument;
        else
            understood = false;
    }
    if (!understood || !verify || bundle.empty()) {
        printError(QStringLiteral("usage: codesign --verify [--deep] [--strict] BUNDLE"));
        return 64;
    }

    const QString path = QString::fromLocal8Bit(bundle.c_str());
    const quillane::platform::BundleExecutable executable = quillane::platform::bundleExecutable(path);
    if (!executable.ok()) {
        printError(path + QStringLiteral(": ") + executable.error);
        return 1;
    }
    const QString outsideLink = quillane::platform::linkLeavingBundle(path);
    if (!outsideLink.isEmpty()) {
        printError(path + QStringLiteral(": ") + outsideLink);
        return 1;
    }
    printError(path + QStringLiteral(": the bundle's structure is valid; its code signature was NOT verified "
                                     "(this platform cannot verify code signatures)"));
    return 0;
}
