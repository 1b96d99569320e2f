/*
 * Test doubles whose state lives in a Shared struct held by shared_ptr; every fetch lambda and
 * every FakeSteps made from a fake holds that same pointer, so a fetch or step keeps working after
 * its fake is moved over. Fetches and steps wait on Pending objects the test settles, and settling
 * resumes the waiting coroutine inline, so the updater advances inside the test's own call. When a
 * fake is destroyed or assigned over, whatever it still holds is failed, so no coroutine stays
 * suspended.
 */
#include "UpdaterFakes.h"

#include "update/UpdateException.h"

#include <QDir>

#include <stdexcept>

namespace quillane::test {

// --- update store -------------------------------------------------------------

struct FakeUpdateStore::Shared {
    // When set, this wins over alwaysFailure, since the fetcher checks it first.
    std::optional<QString> alwaysText;
    std::exception_ptr alwaysFailure;
    // Held fetches in arrival order; answer and fail settle the oldest first.
    std::deque<Pending<QString>> held;
    // Counts every fetch, including the ones answered at once.
    int fetches = 0;
};

FakeUpdateStore::FakeUpdateStore()
    : m_shared(std::make_shared<Shared>())
{
}

namespace {

std::exception_ptr testEnded()
{
    // The failure given to fetches and steps still waiting when their fake ends.
    return std::make_exception_ptr(std::runtime_error("the test ended"));
}

} // namespace

FakeUpdateStore::~FakeUpdateStore()
{
    failHeld();
}

FakeUpdateStore& FakeUpdateStore::operator=(FakeUpdateStore&& other) noexcept
{
    if (this != &other) {
        failHeld();
        // The moved-from store gets a fresh Shared instead of a null pointer, so it stays usable
        // and its own destructor has state to act on.
        m_shared = std::exchange(other.m_shared, std::make_shared<Shared>());
    }
    return *this;
}

void FakeUpdateStore::failHeld()
{
    // The waiting checks may resume right here; whatever they reach (an
    // updater already gone, or one still standing) copes with a failure.
    std::deque<Pending<QString>> held = std::move(m_shared->held);
    // A moved-from deque is valid but unspecified, so it is emptied explicitly.
    m_shared->held.clear();
    for (Pending<QString>& fetch : held) {
        if (!fetch.settled())
            fetch.fail(testEnded());
    }
}

UpdaterSetup::Fetch FakeUpdateStore::fetcher()
{
    // Not a coroutine itself: the state travels into the fetch's own frame.
    return [shared = m_shared](QUrl) -> QCoro::Task<QString> {
        ++shared->fetches;
        // Resolving before waiting makes await_ready true, so the fetch ends without ever
        // suspending.
        if (shared->alwaysText) {
            Pending<QString> now;
            now.resolve(*shared->alwaysText);
            return Pending<QString>::wait(now.state());
        }
        // The queued Pending shares its State with the returned wait, so answering the queued copy
        // later settles this very fetch.
        Pending<QString> next;
        if (shared->alwaysFailure)
            next.fail(shared->alwaysFailure);
        else
            shared->held.push_back(next);
        return Pending<QString>::wait(next.state());
    };
}

void FakeUpdateStore::answerAlways(const QString& text)
{
    // Setting one answer mode clears the other, and holdFetches clears both, which brings back
    // holding.
    m_shared->alwaysText = text;
    m_shared->alwaysFailure = nullptr;
}

void FakeUpdateStore::failAlways(std::exception_ptr failure)
{
    m_shared->alwaysText.reset();
    m_shared->alwaysFailure = std::move(failure);
}

void FakeUpdateStore::holdFetches()
{
    m_shared->alwaysText.reset();
    m_shared->alwaysFailure = nullptr;
}

int FakeUpdateStore::fetchCount() const
{
    return m_shared->fetches;
}

bool FakeUpdateStore::holding() const
{
    return !m_shared->held.empty();
}

void FakeUpdateStore::answer(const QString& text)
{
    // Answering with nothing waiting throws, so a test that expected a fetch fails loudly.
    if (m_shared->held.empty())
        throw std::logic_error("no fetch is waiting");
    // Popped before resolving, since resolving resumes the check at once and any fetch it starts
    // must find the queue already updated.
    Pending<QString> next = m_shared->held.front();
    m_shared->held.pop_front();
    next.resolve(text);
}

void FakeUpdateStore::fail(std::exception_ptr failure)
{
    if (m_shared->held.empty())
        throw std::logic_error("no fetch is waiting");
    Pending<QString> next = m_shared->held.front();
    m_shared->held.pop_front();
    next.fail(std::move(failure));
}

// --- installer ----------------------------------------------------------------

struct FakeInstaller::Shared {
    QStringList calls;
    std::vector<qint64> reports;
    std::map<QString, std::exception_ptr> failures;
    QString holdAt;
    // One hold at a time; a step that reaches holdAt replaces it.
    std::optional<Pending<bool>> hold;
};

namespace {

// One step: recorded, then held, failed or done as the test set it up.
QCoro::Task<> step(std::shared_ptr<FakeInstaller::Shared> shared, QString name, QString call)
{
    // Recorded before any hold or failure, so held and failed steps also appear in calls().
    shared->calls << call;
    if (shared->holdAt == name) {
        shared->hold = Pending<bool>();
        co_await Pending<bool>::wait(shared->hold->state());
    }
    // A step set to hold and to fail waits first, then throws once released.
    if (auto failure = shared->failures.find(name); failure != shared->failures.end())
        std::rethrow_exception(failure->second);
}

class FakeSteps final : public InstallSteps {
public:
    explicit FakeSteps(std::shared_ptr<FakeInstaller::Shared> shared) : m_shared(std::move(shared)) {}

    QCoro::Task<QString> download(Release release, Progress onProgress) override
    {
        // Every report is made at once, before the step, with the release's zip size as the total.
        for (qint64 received : m_shared->reports)
            onProgress(received, release.zipSize);
        co_await step(m_shared, "download", QStringLiteral("download %1").arg(release.build));
        // Build 11 gives "/updates/quillane-11.zip"; these paths are only strings and nothing is
        // written to disk.
        co_return QStringLiteral("/updates/quillane-%1.zip").arg(release.build);
    }
    QCoro::Task<QString> unpack(QString archive) override
    {
        co_await step(m_shared, "unpack", "unpack " + archive);
        co_return QStringLiteral("/updates/staging/Quillane.app");
    }
    QCoro::Task<> check(QString app, AppEntry, Release release) override
    {
        co_await step(m_shared, "check", QStringLiteral("check %1 %2").arg(app).arg(release.build));
    }
    QCoro::Task<> handOff(QString currentApp, QString newApp) override
    {
        co_await step(m_shared, "handOff", QStringLiteral("handOff %1 %2").arg(currentApp, newApp));
    }

private:
    std::shared_ptr<FakeInstaller::Shared> m_shared;
};

} // namespace

FakeInstaller::FakeInstaller()
    : m_shared(std::make_shared<Shared>())
{
}

FakeInstaller::~FakeInstaller()
{
    failHeld();
}

FakeInstaller& FakeInstaller::operator=(FakeInstaller&& other) noexcept
{
    if (this != &other) {
        failHeld();
        m_shared = std::exchange(other.m_shared, std::make_shared<Shared>());
    }
    return *this;
}

void FakeInstaller::failHeld()
{
    // A hold already settled is left as it is.
    if (held())
        m_shared->hold->fail(testEnded());
}

InstallStepsFactory FakeInstaller::factory()
{
    // Each call makes a new FakeSteps on the same Shared, ignoring the path argument.
    return [shared = m_shared](const QString&) -> std::unique_ptr<InstallSteps> {
        return std::make_unique<FakeSteps>(shared);
    };
}

QStringList FakeInstaller::calls() const
{
    return m_shared->calls;
}

void FakeInstaller::reportDuringDownload(std::vector<qint64> received)
{
    m_shared->reports = std::move(received);
}

void FakeInstaller::failAt(const QString& step, std::exception_ptr failure)
{
    m_shared->failures[step] = std::move(failure);
}

void FakeInstaller::holdAt(const QString& step)
{
    m_shared->holdAt = step;
}

bool FakeInstaller::held() const
{
    // True only from the moment a step reaches its hold until it is released or failed.
    return m_shared->hold && !m_shared->hold->settled();
}

void FakeInstaller::release()
{
    if (held())
        m_shared->hold->resolve(true);
}

// --- manifests and bundles ----------------------------------------------------

QString signedManifest(const ManifestSigner& signer, qint64 latestBuild, qint64 seq,
                       const nlohmann::json& extraEntryFields)
{
    nlohmann::json payload = samplePayload(seq);
    nlohmann::json& entry = payload["apps"]["quillane"];
    entry["latest"]["build"] = latestBuild;
    // The version follows the build: latest build 11 gives "1.0.1".
    entry["latest"]["version"] = "1.0." + std::to_string(latestBuild - 10);
    // Extra fields are set on the entry itself and replace any key of the same name.
    for (const auto& [key, value] : extraEntryFields.items())
        entry[key] = value;
    return QString::fromStdString(signer.signedText(payload));
}

QString TemporaryBundle::appPath() const
{
    return root.filePath("Applications/Quillane.app");
}

QString TemporaryBundle::executablePath() const
{
    const QString path = appPath() + "/Contents/MacOS/Quillane";
    // Only the MacOS folder is created; the executable file itself is not.
    QDir().mkpath(appPath() + "/Contents/MacOS");
    return path;
}

} // namespace quillane::test
