/*
 * Builds the helper script's text from a fixed template by replacing each @NAME@ marker with a
 * value. The tool paths and the interval are wrapped by shellQuote, and the rounds are written as
 * a plain integer. The wait is checked before any substitution, so a bad value throws
 * std::invalid_argument and no text is produced. Substitution is a single left-to-right pass over
 * the matches, copying the template between them.
 */
#include "update/HelperScript.h"

#include <QHash>
#include <QRegularExpression>

#include <stdexcept>

namespace quillane {

namespace {

// Arguments: PID CUR NEW PREV [OPEN] [LOG]. The @...@ fields are replaced
// with quoted words when the script is written; nothing else is ever
// pasted in. Output goes through printf, never echo, so that backslashes in
// a path reach the log unchanged.
constexpr const char* scriptTemplate = R"SH(#!/bin/sh
# Replaces the application with its update once the console has quit, and
# puts the previous one back if the copy fails.

PID="$1"
CUR="$2"
NEW="$3"
PREV="$4"
OPEN="${5:-/usr/bin/open}"
LOG="${6:-/dev/null}"
DITTO=@DITTO@
XATTR=@XATTR@
ROUNDS=@ROUNDS@
INTERVAL=@INTERVAL@

exec >>"$LOG" 2>&1

say() {
    printf '%s\n' "$1"
}

say "== $(date) helper start pid=$PID cur=$CUR new=$NEW"
NAME="${CUR##*/}"

# Wait for the console to quit; give up, changing nothing, after ROUNDS tests.
round=0
while kill -0 "$PID" 2>/dev/null; do
    round=$((round + 1))
    if [ "$round" -gt "$ROUNDS" ]; then
        say "app still running after 60 s; nothing changed"
        exit 2
    fi
    sleep "$INTERVAL"
done

# Move the current application aside.
if ! mkdir -p "$PREV"; then
    say "cannot create $PREV"
    "$OPEN" "$CUR"
    exit 1
fi
rm -rf "$PREV/$NAME"
if [ -e "$PREV/$NAME" ] || [ -L "$PREV/$NAME" ]; then
    # mv would put the current application inside the old copy.
    say "cannot remove $PREV/$NAME; nothing changed"
    "$OPEN" "$CUR"
    exit 1
fi
if ! mv "$CUR" "$PREV/$NAME"; then
    say "cannot move the current app; nothing changed"
    # A move across file systems copies first and deletes the original
    # afterwards. When the delete failed half-way, the copy in PREV is the
    # only complete one left, so it stays.
    if [ -f "$CUR/Contents/Info.plist" ]; then
        rm -rf "$PREV/$NAME" 2>/dev/null
    else
        say "kept $PREV/$NAME: the current app is incomplete"
    fi
    "$OPEN" "$CUR"
    exit 1
fi

restore() {
    say "restoring the previous app: $1"
    rm -rf "$CUR"
    mv "$PREV/$NAME" "$CUR"
    "$OPEN" "$CUR"
    exit 1
}

# Copy the new application into place.
if ! "$DITTO" "$NEW" "$CUR"; then
    restore "ditto failed"
fi
if [ ! -f "$CUR/Contents/Info.plist" ] || [ -L "$CUR/Contents/Info.plist" ]; then
    restore "the copy has no Info.plist"
fi
"$XATTR" -dr com.apple.quarantine "$CUR" || :

rm -rf "$NEW"
say "swapped; opening"
"$OPEN" "$CUR"
say "== done"
)SH";

} // namespace

// Closes the quote, adds an escaped quote and reopens it for each single quote, since nothing is
// special inside single quotes; for example, it's becomes 'it'\''s'.
QString shellQuote(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString helperScriptText(const HelperTools& tools, const HelperWait& wait)
{
    // Accepts "0.1" or "2" but refuses ".5", "1.", "-1" and anything with spaces or other
    // characters.
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    if (wait.rounds < 0 || !decimal.match(wait.interval).hasMatch())
        throw std::invalid_argument("helperScriptText: the wait must be whole rounds of a decimal interval");
    // ROUNDS needs no quoting: QString::number of a non-negative int gives digits only.
    const QHash<QString, QString> fields{
        {QStringLiteral("DITTO"), shellQuote(tools.ditto)},
        {QStringLiteral("XATTR"), shellQuote(tools.xattr)},
        {QStringLiteral("ROUNDS"), QString::number(wait.rounds)},
        {QStringLiteral("INTERVAL"), shellQuote(wait.interval)},
    };
    // One pass over the template, so that a value is never searched again
    // for another field's marker.
    static const QRegularExpression marker(QStringLiteral("@([A-Z]+)@"));
    const QString scriptText = QString::fromLatin1(scriptTemplate);
    QString text;
    // Index in scriptText up to which the template has already been appended to text.
    qsizetype copied = 0;
    for (const QRegularExpressionMatch& match : marker.globalMatch(scriptText)) {
        text += QStringView(scriptText).mid(copied, match.capturedStart() - copied);
        // A marker without an entry in fields is kept unchanged, since captured(0) is the whole
        // @...@ match.
        text += fields.value(match.captured(1), match.captured(0));
        copied = match.capturedEnd();
    }
    // Appends the tail after the last marker, or the whole template if it has no marker.
    text += QStringView(scriptText).mid(copied);
    return text;
}

} // namespace quillane
