// Stand-in for the system's open, for "open BUNDLE": starts the executable
// that the bundle's Info.plist names, detached from the caller (in its own
// session, with no terminal and its output discarded), and returns once it
// has been started.

#include "Bundle.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void printError(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// In the grandchild: cut every tie to the caller and become the program.
// An exec failure is reported through `report` as the errno value.
[[noreturn]] void becomeProgram(const QByteArray& executable, int report)
{
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO)
            ::close(null);
    }
    if (::chdir("/") != 0) {
        // Not fatal: the program still starts, in its old folder.
    }
    char* const arguments[] = {const_cast<char*>(executable.constData()), nullptr};
    ::execv(executable.constData(), arguments);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

// Starts `executable` as a grandchild in a new session, so that it neither
// dies with the caller nor stays its child. Returns 0 or an errno value.
int startDetached(const QByteArray& executable)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return errno;
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return error;
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &error, sizeof error);
            ::_exit(1);
        }
        if (grandchild == 0)
            becomeProgram(executable, pipeEnds[1]);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The write end closes when exec succeeds, so a read of nothing means
    // the program runs.
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(pipeEnds[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(pipeEnds[0]);
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        printError(QStringLiteral("usage: open BUNDLE"));
        return 64;
    }
    const QString bundle = QString::fromLocal8Bit(argv[1]);
    const quillane::platform::BundleExecutable executable = quillane::platform::bundleExecutable(bundle);
    if (!executable.ok()) {
        printError(bundle + QStringLiteral(": ") + executable.error);
        return 1;
    }
    const int error = startDetached(executable.path.toLocal8Bit());
    if (error != 0) {
        printError(QStringLiteral("%1: cannot start %2 (%3)")
                       .arg(bundle, executable.path, QString::fromLocal8Bit(std::strerror(error))));
        return 1;
    }
    return 0;
}
