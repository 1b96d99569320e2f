/*
 * Helpers that read and write test files and build fake command-line tools as shell scripts.
 * fakeTool uses writeExecutable and quoted to write a script that appends each call's arguments to
 * <name>.calls and then runs the given body. callsOf reads that record back into one argument list
 * per call, in the order the calls happened.
 */
#include "InstallerTestTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace quillane::test {

// Creates the parent folders first, then throws std::runtime_error when the file cannot be opened
// or not every byte is written.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, with no error, so tests can compare its content
    // against "" directly.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeExecutable(const QString& path, const QString& text)
{
    writeFile(path, text.toUtf8());
    // Owner read, write and execute only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString quoted(const QString& text)
{
    QString inner = text;
    // Each single quote becomes '\'' (close, escaped quote, reopen); for example it's becomes
    // 'it'\''s', which the shell reads back as one word.
    inner.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// Each call is the arguments, each ended by \037, and the call ended by
// \036, so that arguments holding blanks or line breaks come back whole.
QString fakeTool(const QString& folder, const QString& name, const QString& body)
{
    const QString path = folder + QLatin1Char('/') + name;
    const QString record = path + QStringLiteral(".calls");
    // The record path goes through quoted() because the test paths hold blanks and quotes; the %s
    // in printf is left alone, since QString::arg replaces only %1 and %2.
    writeExecutable(path, QStringLiteral("#!/bin/sh\n"
                                         "printf '%s\\037' \"$@\" >>%1\n"
                                         "printf '\\036' >>%1\n"
                                         "%2\n")
                              .arg(quoted(record), body));
    return path;
}

QList<QStringList> callsOf(const QString& folder, const QString& name)
{
    QList<QStringList> calls;
    const QString text = QString::fromUtf8(readFile(folder + QLatin1Char('/') + name + QStringLiteral(".calls")));
    for (const QString& call : text.split(QChar(0x1e), Qt::SkipEmptyParts)) {
        // For a call with the arguments "a b" and "", the record "a b\037\037\036" splits at \036
        // into "a b\037\037", and that splits into "a b", "" and ""; dropping the last piece
        // leaves the two arguments.
        QStringList arguments = call.split(QChar(0x1f));
        arguments.removeLast(); // after the last terminator
        calls.append(arguments);
    }
    return calls;
}

} // namespace quillane::test
