/*
 * Formats counts with commas between groups of three digits and adds a singular or plural word.
 */
#include "core/CountText.h"

namespace quillane {

QString groupDigits(const QString& number)
{
    const qsizetype sign = number.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype digits = number.size() - sign;
    QString grouped;
    grouped.reserve(number.size() + digits / 3);
    grouped += number.left(sign);
    for (qsizetype i = 0; i < digits; ++i) {
        // A comma goes before each digit that starts a group of three counted from the right: for
        // "-1548", digits is 4, so the comma falls before i = 1, giving "-1,548".
        if (i > 0 && (digits - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += number[sign + i];
    }
    return grouped;
}

QString formatCount(qint64 count)
{
    return groupDigits(QString::number(count));
}

QString countText(qint64 count, QStringView one, QStringView many)
{
    QString text = formatCount(count);
    text.append(QLatin1Char(' ')).append(count == 1 ? one : many);
    return text;
}

} // namespace quillane
