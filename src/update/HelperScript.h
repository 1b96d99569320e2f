#pragma once
// The shell script that swaps the application after the console has quit.
// It is run by /bin/sh with the arguments PID CUR NEW PREV OPEN LOG; every
// path reaches it as a quoted argument. Only the tool paths and the wait
// are written into the text, each quoted for the shell.

#include <QString>

namespace quillane {

// How long the helper script waits for the console to quit: `rounds` tests
// of the process, `interval` apart (600 x 0.1 s).
struct HelperWait {
    int rounds = 600;
    QString interval = QStringLiteral("0.1"); // seconds, as `sleep` takes them

    bool operator==(const HelperWait&) const = default;
};

// The tools the script runs itself, besides the POSIX utilities.
struct HelperTools {
    QString ditto; // copies the new application into place
    QString xattr; // removes the quarantine attribute from the copy
};

// The script text. `wait.interval` must be a plain decimal number of seconds.
QString helperScriptText(const HelperTools& tools, const HelperWait& wait = {});

// `text` as one single-quoted shell word; any text is safe in it.
QString shellQuote(const QString& text);

} // namespace quillane
