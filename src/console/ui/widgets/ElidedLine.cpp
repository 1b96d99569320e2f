#include "console/ui/widgets/ElidedLine.h"

#include "wire/Text.h"

#include <QFontMetrics>

#include <algorithm>

namespace quillane {

namespace {

// The first start tried: what a line of `width` shows of average text, twice.
constexpr qsizetype minStart = 64;

qsizetype firstStart(const QFontMetrics& metrics, int width)
{
    return std::max(minStart, qsizetype(2 * width / std::max(1, metrics.averageCharWidth())));
}

// The first `bytes` of `utf8` (fewer where that would cut a character),
// with line breaks as blanks, as a single-line drawing shows them.
QString lineStart(std::string_view utf8, size_t bytes)
{
    bytes = std::min(bytes, utf8.size());
    while (bytes > 0 && bytes < utf8.size() && (static_cast<unsigned char>(utf8[bytes]) & 0xC0) == 0x80)
        --bytes; // a continuation byte: the character starts before
    QString line = qs(utf8.substr(0, bytes));
    for (QChar& c : line)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return line;
}

} // namespace

QString elidedLine(const QFontMetrics& metrics, std::string_view utf8, int width)
{
    // A start that overflows the line is elided as the whole text would be:
    // what shows of it ends before its last character, where it was cut. A
    // start that fits whole says nothing of the rest, so a longer one is
    // tried.
    for (size_t start = size_t(firstStart(metrics, width)); start < utf8.size(); start *= 2) {
        const QString part = lineStart(utf8, start);
        const QString elided = metrics.elidedText(part, Qt::ElideRight, width);
        if (elided != part)
            return elided;
    }
    return metrics.elidedText(lineStart(utf8, utf8.size()), Qt::ElideRight, width);
}

} // namespace quillane
