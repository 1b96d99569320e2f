/*
 * Small text and size helpers for the publish views; each function is pure and depends only on its
 * arguments.
 */
#include "console/ui/publish/PublishText.h"

#include "console/ui/widgets/Format.h"
#include "wire/Text.h"

#include <algorithm>

namespace quillane {

namespace {

// True only for a non-empty id made of ASCII letters, digits, '.', '-' and '_'. An empty id
// returns false, so it is quoted as '' instead of vanishing from the command.
bool plainId(const QString& id)
{
    if (id.isEmpty())
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '-'
               || u == '_';
    });
}

} // namespace

// Any value other than the five listed states maps to "Unknown".
QString stateLabel(int state)
{
    switch (state) {
    case cv1::EXPORT_REQUEST_STATE_PENDING:
        return QStringLiteral("Pending");
    case cv1::EXPORT_REQUEST_STATE_STALE:
        return QStringLiteral("Stale");
    case cv1::EXPORT_REQUEST_STATE_APPROVED:
        return QStringLiteral("Approved");
    case cv1::EXPORT_REQUEST_STATE_REJECTED:
        return QStringLiteral("Rejected");
    case cv1::EXPORT_REQUEST_STATE_CANCELLED:
        return QStringLiteral("Cancelled");
    default:
        return QStringLiteral("Unknown");
    }
}

// Example: 10 names give the first 8 joined with ", ", then " and 2 more", with the 2 formatted by
// formatCount. Eight or fewer names are joined whole, and an empty list gives an empty string.
QString channelList(const QStringList& names)
{
    constexpr qsizetype shown = 8;
    if (names.size() <= shown)
        return names.join(QStringLiteral(", "));
    return names.mid(0, shown).join(QStringLiteral(", ")) + QStringLiteral(" and ")
           + formatCount(names.size() - shown) + QStringLiteral(" more");
}

QString pullCommand(const QString& exportId)
{
    // The engineer pastes this into a shell and the id comes from the
    // server: anything but a plain id is quoted so it stays one word.
    QString id = exportId;
    // POSIX single quoting: the whole id is wrapped in quotes, and each ' inside becomes '\''
    // (close the quote, an escaped quote, reopen). Example: ab'c becomes 'ab'\''c', and "ab c"
    // becomes 'ab c'.
    if (!plainId(id))
        id = QLatin1Char('\'') + id.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
    return QStringLiteral("deploy.sh console-pull ") + id;
}

int exportsBoxHeight(qsizetype exportCount)
{
    // Example: 0 exports are clamped to 1 row, giving 88 px; 5 give 200 px; 30 are clamped to 12,
    // giving 396 px.
    return 28 * int(std::clamp<qsizetype>(exportCount, 1, 12)) + 60;
}

} // namespace quillane
