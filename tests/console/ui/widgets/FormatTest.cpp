/*
 * Tests how peso amounts, counts and times are written as text, with cases at both ends of the
 * 64-bit range. Money is held as whole centavos. formatPhp writes the grouped display form with a
 * peso sign, and editPhp writes the ungrouped form for an edit field. parsePhp must read both back
 * and reject anything that is not ASCII digits or that would overflow. The time test sets the
 * process's TZ for each case, so formatTime's local wall clock is checked in several zones.
 */
#include "console/ui/widgets/Format.h"

#include "wire/Timestamps.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTimeZone>

#include <ctime>
#include <limits>
#include <optional>

namespace quillane {
namespace {

// int64Min has no positive counterpart in qint64, so writing it must not rely on negating it.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

struct MoneyCase {
    qint64 centavos;
    const char* shown;  // formatPhp
    const char* edited; // editPhp
};

TEST(MoneyText, FormatAndEditWriteWholeCentavosExactly)
{
    // The sign goes after the peso sign, and the last two digits are always centavos: 123450 is
    // 1234 pesos and 50 centavos, shown as ₱1,234.50.
    const MoneyCase cases[] = {
        {0, "₱0.00", "0.00"},
        {5, "₱0.05", "0.05"},
        {100, "₱1.00", "1.00"},
        {-5, "₱-0.05", "-0.05"},
        {123450, "₱1,234.50", "1234.50"},
        {-123450, "₱-1,234.50", "-1234.50"},
        {100000000, "₱1,000,000.00", "1000000.00"},
        {99999, "₱999.99", "999.99"},
        {int64Max, "₱92,233,720,368,547,758.07", "92233720368547758.07"},
        {int64Min, "₱-92,233,720,368,547,758.08", "-92233720368547758.08"},
    };
    for (const MoneyCase& c : cases) {
        SCOPED_TRACE(c.centavos);
        EXPECT_EQ(formatPhp(c.centavos), QString::fromUtf8(c.shown));
        EXPECT_EQ(editPhp(c.centavos), QString::fromUtf8(c.edited));
    }
}

TEST(CountText, CountsAreGroupedAsMoneyIs)
{
    const struct {
        qint64 count;
        const char* shown;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {1548, "1,548"},
        {24754, "24,754"},
        {-1548, "-1,548"},
        {-999, "-999"},
        {1000000, "1,000,000"},
        {int64Max, "9,223,372,036,854,775,807"},
        {int64Min, "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(formatCount(c.count), QString::fromUtf8(c.shown));
    }
    // groupDigits works on a string of digits, so it can group numbers longer than any qint64.
    EXPECT_EQ(groupDigits("-123456789012345678901"), "-123,456,789,012,345,678,901") << "beyond 64 bits";
}

struct ParseCase {
    const char* text;
    std::optional<qint64> centavos;
};

TEST(MoneyText, ParseReadsWhatAnEditFieldHolds)
{
    // Blank input and a lone peso sign read as zero. Commas are ignored anywhere in the whole
    // part. A fraction needs a whole part and has at most two digits; one digit means tenths, so
    // 0.1 is 10 centavos and "12." is 1200.
    const ParseCase cases[] = {
        {"₱1,234.5", 123450},
        {"12.", 1200},
        {"  7  ", 700},
        {"1,2,3", 12300},
        {"₱", 0},
        {"", 0},
        {"   ", 0},
        {"0.1", 10},
        {"0.01", 1},
        {"000123.45", 12345},
        {"1234.50", 123450},
        {".5", std::nullopt},
        {"-1", std::nullopt},
        {"1.234", std::nullopt},
        {"12 34", std::nullopt},
        {"1e3", std::nullopt},
        {"+1", std::nullopt},
        {"1.2.3", std::nullopt},
        // Digits of other scripts are not amounts: Arabic-Indic and fullwidth.
        {"\u0661\u0662", std::nullopt},
        {"\uFF11\uFF12.00", std::nullopt},
        // The largest amount, one centavo more, and a whole part far too big:
        // none, never a wrapped number.
        {"92233720368547758.07", int64Max},
        {"₱92,233,720,368,547,758.07", int64Max},
        {"92233720368547758.08", std::nullopt},
        {"92233720368547759", std::nullopt},
        {"99999999999999999999999999", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsePhp(QString::fromUtf8(c.text)), c.centavos);
    }
}

TEST(MoneyText, WhatEditWritesParsesBack)
{
    // Only non-negative amounts are round-tripped, because parsePhp rejects a minus sign.
    for (const qint64 centavos : {qint64(0), qint64(1), qint64(10), qint64(123450), int64Max}) {
        SCOPED_TRACE(centavos);
        EXPECT_EQ(parsePhp(editPhp(centavos)), centavos);
        EXPECT_EQ(parsePhp(formatPhp(centavos)), centavos);
    }
}

// Runs the test body with the process's time zone set to `zone`.
class ZoneGuard {
public:
    // Records whether TZ was set, and its value, before overwriting it, so the destructor can
    // either restore it or unset it.
    explicit ZoneGuard(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // tzset makes the C library read TZ again, so later local-time conversions use the new
        // zone.
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

TEST(TimeText, LocalWallClockWithZeroPaddedFields)
{
    struct Case {
        const char* zone;
        const char* utc; // ISO, UTC
        const char* shown;
    };
    // Manila is UTC+8 and New York is UTC-5 in January. So 23:08:09Z on the 4th shows as 07:08:09
    // on the 5th, and 04:59:59Z on New Year's Day shows as 23:59:59 the day before. The .999 case
    // shows that milliseconds are dropped, not rounded, and the 1969 case covers a time before the
    // epoch.
    const Case cases[] = {
        {"UTC", "2024-03-05T07:08:09.999Z", "2024-03-05 07:08:09"},
        {"Asia/Manila", "2024-03-04T23:08:09Z", "2024-03-05 07:08:09"},
        {"America/New_York", "2024-01-01T04:59:59Z", "2023-12-31 23:59:59"},
        {"Asia/Manila", "1969-12-31T15:00:00Z", "1969-12-31 23:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc);
        ZoneGuard zone(c.zone);
        const QDateTime time = QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODateWithMs);
        ASSERT_TRUE(time.isValid());
        EXPECT_EQ(formatTime(time), QString::fromLatin1(c.shown));
        // The same instant, given as microseconds since the epoch, must format the same way.
        EXPECT_EQ(formatTime(timestampFromMicros(time.toMSecsSinceEpoch() * 1000)), QString::fromLatin1(c.shown));
    }
}

} // namespace
} // namespace quillane
