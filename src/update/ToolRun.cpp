#include "update/ToolRun.h"

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <stdexcept>
#include <utility>

namespace quillane {

namespace {

// One run of a tool. Resumes the awaiting coroutine once the process has
// ended or could not be started. (QCoro 0.8's process wrapper waits for a
// start that failed until its own time-out, so the signals are used here.)
class Run {
public:
    Run(const QString& program, const QStringList& arguments)
    {
        m_process.setStandardInputFile(QProcess::nullDevice());
        QObject::connect(&m_process, &QProcess::finished, &m_context, [this] { end(); });
        QObject::connect(&m_process, &QProcess::errorOccurred, &m_context, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                end();
        });
        m_process.start(program, arguments, QIODevice::ReadOnly);
    }

    ~Run()
    {
        QObject::disconnect(&m_process, nullptr, &m_context, nullptr);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    auto ended()
    {
        struct Awaiter {
            Run* run;
            bool await_ready() const noexcept { return run->m_ended; }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { run->m_waiter = waiter; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

    QProcess& process() { return m_process; }
    bool failedToStart() const { return m_process.error() == QProcess::FailedToStart; }

private:
    // Resumes on a later turn of the event loop, outside QProcess's signal
    // handlers; the coroutine destroys this run when it continues.
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [alive = std::weak_ptr<Run*>(m_alive)] {
            if (const std::shared_ptr<Run*> run = alive.lock()) {
                if (auto waiter = std::exchange((*run)->m_waiter, {}))
                    waiter.resume();
            }
        });
    }

    QObject m_context;
    QProcess m_process;
    bool m_ended = false;
    std::coroutine_handle<> m_waiter;
    const std::shared_ptr<Run*> m_alive = std::make_shared<Run*>(this);
};

} // namespace

QCoro::Task<ToolResult> runTool(QString program, QStringList arguments)
{
    // Without a time-out: a tool ends on its own, and a long check of a
    // large bundle is not a failure.
    Run run(program, arguments);
    co_await run.ended();
    QProcess& process = run.process();
    if (run.failedToStart()) {
        throw std::runtime_error(
            QStringLiteral("Cannot run %1 (%2).").arg(program, process.errorString()).toStdString());
    }
    ToolResult result;
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    co_return result;
}

QString firstLine(const QByteArray& errorOutput)
{
    const QString text = QString::fromUtf8(errorOutput).trimmed();
    const qsizetype lineBreak = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return lineBreak < 0 ? text : text.left(lineBreak);
}

} // namespace quillane
