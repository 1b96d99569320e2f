#pragma once
// Fake system tools for the installer tests: small shell scripts that
// record every call's arguments exactly and then do what the test says.

#include <QList>
#include <QString>
#include <QStringList>

namespace quillane::test {

// Writes an executable file at `path` holding `text`.
void writeExecutable(const QString& path, const QString& text);

// Writes a file (and its folders) holding `text`.
void writeFile(const QString& path, const QByteArray& text);
QByteArray readFile(const QString& path);

// A fake tool `name` in `folder`: records its arguments in
// "<folder>/<name>.calls", then runs the shell commands `body` (where "$@"
// are its arguments). Returns the tool's path.
QString fakeTool(const QString& folder, const QString& name, const QString& body = {});

// The argument lists of every call of the fake tool, in order.
QList<QStringList> callsOf(const QString& folder, const QString& name);

// `text` as a single-quoted shell word, for writing test scripts.
QString quoted(const QString& text);

} // namespace quillane::test
