#include "console/state/NumberParsing.h"

namespace quillane {

std::optional<qint64> readWholeNumber(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (!trimmed.isEmpty() && (trimmed[0] == u'+' || trimmed[0] == u'-')) {
        negative = trimmed[0] == u'-';
        i = 1;
    }
    if (i == trimmed.size())
        return std::nullopt;
    // Accumulate towards the negative side: its range is one larger, so the
    // lowest 64-bit number reads too.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; i < trimmed.size(); ++i) {
        const char16_t c = trimmed[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == lowest)
        return std::nullopt;
    return -value;
}

std::optional<qint64> readSaturatedWholeNumber(QStringView text)
{
    if (const std::optional<qint64> value = readWholeNumber(text))
        return value;
    // Unreadable as 64 bits: held at a limit when it is a well-formed whole
    // number, which readWholeNumber refused only for its size.
    const QStringView trimmed = text.trimmed();
    const bool negative = trimmed.startsWith(u'-');
    const QStringView digits = trimmed.startsWith(u'+') || negative ? trimmed.mid(1) : trimmed;
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

std::optional<qint64> readLcn(QStringView text)
{
    const std::optional<qint64> n = readWholeNumber(text);
    if (!n || *n < 1 || *n > maxWireNumber)
        return std::nullopt;
    return n;
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

} // namespace quillane
