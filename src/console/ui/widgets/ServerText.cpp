#include "console/ui/widgets/ServerText.h"

#include "wire/Text.h"

#include <algorithm>

namespace quillane {

namespace {

constexpr QChar leftToRightIsolate(0x2066);
constexpr QChar firstStrongIsolate(0x2068);
constexpr QChar popDirectionalIsolate(0x2069);
const QString ellipsis = QStringLiteral("\u2026");

// Characters that draw nothing yet are neither blanks nor format
// characters: Unicode's default-ignorable letters and fillers, variation
// selectors, and the blank braille pattern.
bool isFiller(char32_t c)
{
    return c == 0x034F || c == 0x115F || c == 0x1160 || (c >= 0x17B4 && c <= 0x17B5)
        || (c >= 0x180B && c <= 0x180F) || c == 0x2800 || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F)
        || c == 0xFFA0 || (c >= 0xE0100 && c <= 0xE01EF);
}

bool isInvisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return true;
    default:
        return isFiller(c);
    }
}

// The UTF-8 bytes of the first `length` UTF-16 units at most: a character
// takes at most four bytes and two units, so four bytes a unit is enough.
std::string_view utf8Start(std::string_view utf8, qsizetype length)
{
    size_t bytes = std::min(utf8.size(), size_t(length + 1) * 4);
    while (bytes > 0 && bytes < utf8.size() && (static_cast<unsigned char>(utf8[bytes]) & 0xC0) == 0x80)
        --bytes; // a continuation byte: the character starts before
    return utf8.substr(0, bytes);
}

// The mark of direction control `c`: "<U+202E>" as a left-to-right isolate.
QString controlMark(char32_t c)
{
    return leftToRightIsolate + QStringLiteral("<U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0')
           + QLatin1Char('>') + popDirectionalIsolate;
}

// The code point of the direction control whose UTF-8 starts at `at`, or 0.
char32_t controlAt(std::string_view utf8, size_t at)
{
    const auto byte = [&](size_t i) { return i < utf8.size() ? static_cast<unsigned char>(utf8[i]) : 0u; };
    const unsigned lead = byte(at);
    if (lead == 0xD8 && byte(at + 1) == 0x9C)
        return 0x061C;
    if (lead != 0xE2 || (byte(at + 1) & 0xC0) != 0x80 || (byte(at + 2) & 0xC0) != 0x80)
        return 0;
    const char32_t c = ((lead & 0x0Fu) << 12) | ((byte(at + 1) & 0x3Fu) << 6) | (byte(at + 2) & 0x3Fu);
    return isDirectionControl(c) ? c : 0;
}

// Each of `names` as `show` shows it.
template <class Show>
QStringList eachName(const QStringList& names, Show show)
{
    QStringList out;
    out.reserve(names.size());
    for (const QString& name : names)
        out.append(show(name));
    return out;
}

} // namespace

bool isDirectionControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString markedControls(const QString& text)
{
    const auto first = std::find_if(text.begin(), text.end(), [](QChar c) { return isDirectionControl(c.unicode()); });
    if (first == text.end())
        return text;
    QString out = text.first(first - text.begin());
    for (auto it = first; it != text.end(); ++it) {
        if (isDirectionControl(it->unicode()))
            out += controlMark(it->unicode());
        else
            out += *it;
    }
    return out;
}

std::string markedControlsUtf8(std::string_view utf8)
{
    std::string out;
    size_t copied = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char32_t c = controlAt(utf8, i);
        if (c == 0)
            continue;
        if (out.empty())
            out.reserve(utf8.size() + 32);
        out.append(utf8.substr(copied, i - copied)).append(controlMark(c).toStdString());
        i += c == 0x061C ? 1 : 2;
        copied = i + 1;
    }
    if (copied == 0)
        return std::string(utf8);
    return out.append(utf8.substr(copied));
}

QString markedName(const QString& name)
{
    const QString shown = markedControls(boundedText(name));
    return isBlankName(shown) ? QString() : isolate(shown);
}

QString markedName(std::string_view utf8)
{
    return markedName(boundedText(utf8));
}

QStringList markedNames(const QStringList& names)
{
    return eachName(names, [](const QString& name) { return markedName(name); });
}

QString serverSentence(const QString& text)
{
    return text.isEmpty() ? QString() : leftToRightIsolate + markedControls(text) + popDirectionalIsolate;
}

QString serverSentence(std::string_view utf8)
{
    return serverSentence(qs(utf8));
}

bool isBlankName(const QString& name)
{
    // Character by character, stopping at the first that shows.
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
            ++i;
        }
        if (!isInvisible(c))
            return false;
    }
    return true;
}

bool isBlankName(std::string_view utf8)
{
    bool ascii = true;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F)
            return false;
        ascii = ascii && byte < 0x80;
    }
    return ascii || isBlankName(qs(utf8));
}

std::string isolatedUtf8(std::string_view utf8)
{
    constexpr std::string_view open = "\u2068", close = "\u2069";
    std::string out;
    out.reserve(open.size() + utf8.size() + close.size());
    out.append(open).append(utf8).append(close);
    return out;
}

QString boundedText(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    qsizetype cut = std::max<qsizetype>(0, length - 1);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + ellipsis;
}

QString boundedText(std::string_view utf8, qsizetype length)
{
    return boundedText(qs(utf8Start(utf8, length)), length);
}

QString isolate(const QString& shown)
{
    return firstStrongIsolate + shown + popDirectionalIsolate;
}

QString isolatedName(const QString& name)
{
    return isBlankName(name) ? QString() : isolate(boundedText(name));
}

QString isolatedName(std::string_view utf8)
{
    // Only the start that a line can show is converted; a blank start of a
    // longer name says nothing of the rest.
    const std::string_view start = utf8Start(utf8, shownNameLength);
    const QString name = qs(start);
    return isolatedName(start.size() < utf8.size() && isBlankName(name) ? qs(utf8) : name);
}

QStringList isolatedNames(const QStringList& names)
{
    return eachName(names, [](const QString& name) { return isolatedName(name); });
}

QString isolatedNameOr(std::string_view utf8, std::string_view fallback)
{
    const QString name = isolatedName(utf8);
    return name.isEmpty() ? isolatedName(fallback) : name;
}

} // namespace quillane
