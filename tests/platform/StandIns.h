#pragma once
// Running the platform stand-ins from the built bundle, and building the
// files they work on.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace quillane::test {

// The folder that holds the built stand-ins.
QString helpersDir();

struct ToolRunResult {
    int exitCode = -1;
    QByteArray output;
    QByteArray error;
};

// How a stand-in is started, where a test needs more than the defaults.
struct StandInStart {
    QString workingDirectory;                   // the test's own when empty
    QList<QPair<QString, QString>> environment; // set on top of the test's
};

// Runs the stand-in `tool` with `arguments` and waits for it (it is reaped).
ToolRunResult runStandIn(const QString& tool, const QStringList& arguments, const StandInStart& start = {});

// One entry of a zip archive made for a test.
struct ZipEntry {
    enum class Kind { file, folder, link };
    QString path;
    Kind kind = Kind::file;
    QByteArray content; // a file's bytes, or a link's target
    int mode = 0644;
};

ZipEntry zipFile(const QString& path, const QByteArray& content, int mode = 0644);
ZipEntry zipFolder(const QString& path);
ZipEntry zipLink(const QString& path, const QString& target);

// Writes a zip archive with exactly these entries, names unchecked.
void writeZip(const QString& archivePath, const QList<ZipEntry>& entries);

// Writes a file (and its folders) holding `content`.
void writeTestFile(const QString& path, const QByteArray& content, int mode = 0644);
QByteArray readTestFile(const QString& path);

// The permission bits of `path` (links not followed), or -1 when there is
// nothing there. Tests run as root, where access checks would always pass.
int modeOf(const QString& path);

// An XML Info.plist naming `executable`, with more keys as given.
QByteArray infoPlist(const QString& executable, const QString& identifier = QStringLiteral("com.velmora.quillane"),
                     const QString& version = QStringLiteral("12"));

// Every path below `folder`, relative to it, sorted (links not followed).
QStringList treeOf(const QString& folder);

} // namespace quillane::test
