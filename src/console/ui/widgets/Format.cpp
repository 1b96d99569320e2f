#include "console/ui/widgets/Format.h"

#include "wire/Timestamps.h"

#include <QLocale>
#include <QRegularExpression>

#include <limits>

namespace quillane {

namespace {

const QChar pesoSign(0x20B1);

// The amount as "-1234.50" or "1234.50", with `groups` putting "," between
// groups of three whole digits. The magnitude is taken as unsigned, so the
// most negative amount has one too.
QString writeCentavos(qint64 centavos, bool groups)
{
    const bool negative = centavos < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(centavos) : quint64(centavos);
    const QString digits = QString::number(magnitude / 100);
    const QString whole = groups ? groupDigits(digits) : digits;
    const QString cents = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') + cents;
}

// Adds `digits` (ASCII, already checked) to `value` times ten per digit;
// false when the result leaves the 64-bit range.
bool accumulate(qint64& value, QStringView digits)
{
    for (const QChar c : digits) {
        if (__builtin_mul_overflow(value, qint64(10), &value)
            || __builtin_add_overflow(value, qint64(c.unicode() - '0'), &value))
            return false;
    }
    return true;
}

} // namespace

QString formatTime(const QDateTime& time)
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(time.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString formatTime(const google::protobuf::Timestamp& time)
{
    return formatTime(toDateTime(time));
}

QString formatPhp(qint64 centavos)
{
    return pesoSign + writeCentavos(centavos, /*groups=*/true);
}

QString editPhp(qint64 centavos)
{
    return writeCentavos(centavos, /*groups=*/false);
}

std::optional<qint64> parsePhp(const QString& text)
{
    QString rest = text;
    rest.remove(pesoSign);
    rest.remove(QLatin1Char(','));
    rest = rest.trimmed();
    if (rest.isEmpty())
        return 0;
    // ASCII digits only: \d would also take the digits of other scripts.
    static const QRegularExpression amount(QStringLiteral("^[0-9]+(\\.[0-9]{0,2})?$"));
    if (!amount.match(rest).hasMatch())
        return std::nullopt;
    const qsizetype point = rest.indexOf(QLatin1Char('.'));
    const QStringView whole = point < 0 ? QStringView(rest) : QStringView(rest).left(point);
    QString cents = point < 0 ? QString() : rest.mid(point + 1);
    cents = cents.leftJustified(2, QLatin1Char('0'));
    qint64 value = 0;
    if (!accumulate(value, whole) || !accumulate(value, cents))
        return std::nullopt;
    return value;
}

} // namespace quillane
