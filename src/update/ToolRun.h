#pragma once
// Running one external tool without blocking the event loop: the program
// and each argument are passed as they are, never through a shell.

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace quillane {

struct ToolResult {
    int exitCode = 0;
    bool crashed = false;
    QByteArray standardOutput;
    QByteArray standardError;

    bool succeeded() const { return !crashed && exitCode == 0; }
};

// Starts `program` with `arguments` and waits until it has ended. A tool
// that cannot be started throws std::runtime_error; a tool that fails
// gives its result.
QCoro::Task<ToolResult> runTool(QString program, QStringList arguments);

// The first line of a tool's error output: decoded as UTF-8 (invalid bytes
// replaced), surrounding white space removed, cut before the first line
// break.
QString firstLine(const QByteArray& errorOutput);

} // namespace quillane
