#include "StandIns.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

#include <sys/stat.h>

namespace quillane::test {

QString helpersDir()
{
    // QUILLANE_BUNDLE_DIR is joined to the literal at compile time, so the build must define it as
    // a string literal.
    return QStringLiteral(QUILLANE_BUNDLE_DIR "/Contents/Helpers");
}

ToolRunResult runStandIn(const QString& tool, const QStringList& arguments, const StandInStart& start)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    if (!start.workingDirectory.isEmpty())
        process.setWorkingDirectory(start.workingDirectory);
    // The environment is replaced only when overrides are given: the test's own environment, with
    // any variable of the same name overwritten.
    if (!start.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : start.environment)
            environment.insert(name, value);
        process.setProcessEnvironment(environment);
    }
    process.start(helpersDir() + QLatin1Char('/') + tool, arguments);
    ToolRunResult result;
    // Failing to start, or running past 20 seconds, leads to a kill and a wait, so no process is
    // left behind. The result then has exit code -1 and this fixed message.
    if (!process.waitForStarted() || !process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        result.error = "the stand-in did not run";
        return result;
    }
    // A crash also gives -1, but unlike a failure to run, error then holds what the tool wrote.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.error = process.readAllStandardError();
    return result;
}

ZipEntry zipFile(const QString& path, const QByteArray& content, int mode)
{
    return {path, ZipEntry::Kind::file, content, mode};
}

ZipEntry zipFolder(const QString& path)
{
    return {path, ZipEntry::Kind::folder, {}, 0755};
}

ZipEntry zipLink(const QString& path, const QString& target)
{
    return {path, ZipEntry::Kind::link, target.toUtf8(), 0777};
}

void writeZip(const QString& archivePath, const QList<ZipEntry>& entries)
{
    std::unique_ptr<archive, decltype(&archive_write_free)> out(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(out.get());
    if (archive_write_open_filename(out.get(), QFile::encodeName(archivePath).constData()) != ARCHIVE_OK)
        throw std::runtime_error("cannot create the test archive");
    for (const ZipEntry& e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        const QByteArray name = e.path.toUtf8();
        archive_entry_set_pathname(entry.get(), name.constData());
        // A fixed modification time keeps archives made from the same entries alike between runs.
        archive_entry_set_mtime(entry.get(), 1700000000, 0);
        switch (e.kind) {
        case ZipEntry::Kind::file:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_size(entry.get(), e.content.size());
            break;
        case ZipEntry::Kind::folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case ZipEntry::Kind::link:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), e.content.constData());
            break;
        }
        // The mode comes from the entry: 0644 by default for files, 0755 for folders, 0777 for
        // links.
        archive_entry_set_perm(entry.get(), static_cast<mode_t>(e.mode));
        // Warnings are accepted; only results worse than ARCHIVE_WARN throw.
        if (archive_write_header(out.get(), entry.get()) < ARCHIVE_WARN)
            throw std::runtime_error(std::string("cannot add to the test archive: ") + archive_error_string(out.get()));
        // A link's content is its target, already set above, so only files with bytes write data.
        if (e.kind == ZipEntry::Kind::file && !e.content.isEmpty())
            archive_write_data(out.get(), e.content.constData(), static_cast<size_t>(e.content.size()));
    }
    archive_write_close(out.get());
}

void writeTestFile(const QString& path, const QByteArray& content, int mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    // The mode is set with chmod after closing, so the umask applied at creation does not change
    // it.
    file.close();
    ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
}

QByteArray readTestFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int modeOf(const QString& path)
{
    struct stat info {};
    // lstat reads a link's own bits instead of those of its target.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Masking with 07777 drops the file type and keeps the permission, setuid, setgid and sticky
    // bits; a folder created 0755 gives 0755.
    return static_cast<int>(info.st_mode & 07777);
}

QByteArray infoPlist(const QString& executable, const QString& identifier, const QString& version)
{
    // Each value is HTML-escaped, so characters such as & or < in it keep the XML valid.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">\n<dict>\n"
                          "\t<key>CFBundleExecutable</key>\n\t<string>%1</string>\n"
                          "\t<key>CFBundleIdentifier</key>\n\t<string>%2</string>\n"
                          "\t<key>CFBundleVersion</key>\n\t<string>%3</string>\n"
                          "</dict>\n</plist>\n")
        .arg(executable.toHtmlEscaped(), identifier.toHtmlEscaped(), version.toHtmlEscaped())
        .toUtf8();
}

QStringList treeOf(const QString& folder)
{
    QStringList paths;
    // Hidden and system entries are included; the order of iteration is not fixed, hence the sort.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(folder).relativeFilePath(it.next()));
    paths.sort();
    return paths;
}

} // namespace quillane::test
