// Stand-in for the system's plutil, for the one use the updater makes of
// it: "plutil -extract KEYPATH raw -o - FILE" prints one value of an XML
// property list. Binary property lists cannot be read here.

#include "PropertyList.h"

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
    using namespace quillane::platform;
    if (argc != 7 || std::string(argv[1]) != "-extract" || std::string(argv[3]) != "raw"
        || std::string(argv[4]) != "-o" || std::string(argv[5]) != "-") {
        printError(QStringLiteral("usage: plutil -extract KEYPATH raw -o - FILE "
                                  "(this stand-in reads XML property lists only)"));
        return 64;
    }
    const QString keyPath = QString::fromLocal8Bit(argv[2]);
    const QString file = QString::fromLocal8Bit(argv[6]);

    const PropertyList plist = readPropertyList(file);
    if (!plist.ok()) {
        printError(QStringLiteral("%1: %2").arg(file, plist.error));
        return 1;
    }
    const std::optional<QVariant> value = plist.value(keyPath);
    if (!value) {
        printError(QStringLiteral("Could not extract value, error: No value at that key path or invalid key path: ")
                   + keyPath);
        return 1;
    }
    const std::optional<QString> text = rawText(*value);
    if (!text) {
        printError(QStringLiteral("Could not extract value, error: the value at %1 is not a raw type").arg(keyPath));
        return 1;
    }
    const QByteArray out = text->toUtf8() + '\n';
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
