/*
 * Implements the updater's state machine. A check fetches the manifest text, verifies it against
 * the trusted keys, applies the stored sequence rule and then recompute derives the decision from
 * that entry and the servers' signals. An installation walks download, unpack, check and hand-off,
 * then quits. Most changes of the shown state go through set, which notifies; later, noteSignals
 * and noteDownloaded notify directly. Both coroutines hold a QPointer and stop after each wait if
 * the updater is gone, and m_checkRunning with the phase keeps checks and installations from
 * overlapping.
 */
#include "update/Updater.h"

#include "core/AppIdentity.h"
#include "core/Async.h"
#include "update/Installer.h"
#include "update/ManifestException.h"
#include "update/ManifestFetch.h"
#include "update/ManifestTexts.h"
#include "update/ManifestVerifier.h"
#include "update/SeqStore.h"
#include "update/UpdateDirectory.h"
#include "update/UpdateException.h"
#include "update/UpdaterTexts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace quillane {

namespace texts = updater_texts;

namespace {

QCoro::Task<QString> fetchFromUpdateStore(QUrl address)
{
    // The getter lives in the coroutine frame, so it outlives the wait for the reply.
    const HttpsGetter getter(manifest_fetch::timeouts());
    co_return co_await manifest_fetch::fetchText(getter, std::move(address));
}

QString resolvedExecutablePath()
{
    const QString path = QCoreApplication::applicationFilePath();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty when the path cannot be resolved; the unresolved path is used
    // then.
    return resolved.isEmpty() ? path : resolved;
}

// The user-facing text of a failure: the update's own sentence, or the
// system's text behind `prefix`.
QString failureText(std::exception_ptr failure, const char* prefix)
{
    // Rethrowing is the way to reach the stored exception's type. The update's own exception types
    // give their message unchanged; anything else gets the prefix.
    try {
        std::rethrow_exception(failure);
    } catch (const ManifestException& error) {
        return error.message();
    } catch (const UpdateException& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(prefix) + QString::fromUtf8(error.what());
    } catch (...) {
        return QString::fromUtf8(prefix) + QStringLiteral("an unknown error.");
    }
}

int wholePercent(double fraction)
{
    // For example, 0.994 gives 99 and 0.996 gives 100.
    return int(std::lround(fraction * 100));
}

} // namespace

// --- setup --------------------------------------------------------------------

UpdaterSetup UpdaterSetup::withDefaults() const
{
    // Works on a copy; fields the caller filled are kept as given.
    UpdaterSetup setup = *this;
    if (setup.manifestAddress.isEmpty())
        setup.manifestAddress = manifest_fetch::address();
    if (setup.updateDirectory.isEmpty())
        setup.updateDirectory = updateDirFor();
    if (!setup.trustedKeys)
        setup.trustedKeys = trusted_keys::builtIn();
    if (!setup.fetchManifest)
        setup.fetchManifest = fetchFromUpdateStore;
    if (!setup.installer)
        setup.installer = realInstallSteps();
    if (setup.executablePath.isEmpty())
        setup.executablePath = resolvedExecutablePath();
    if (!setup.onQuit)
        setup.onQuit = [] { QCoreApplication::exit(0); };
    return setup;
}

// --- life ---------------------------------------------------------------------

Updater::Updater(UpdaterSetup setup, QObject* parent)
    : Observable(parent)
    , m_setup(setup.withDefaults())
{
}

Updater::~Updater()
{
    Updater* self = this;
    // Clears the installed pointer only if it still points here, so destroying an older updater
    // leaves a newer one installed; the receiver is treated the same way.
    s_installed.compare_exchange_strong(self, nullptr);
    if (ServerSignalsReceiver::installed() == this)
        ServerSignalsReceiver::install(nullptr);
}

Updater* Updater::install(UpdaterSetup setup, QObject* parent)
{
    auto* updater = new Updater(std::move(setup), parent);
    // Installed and registered as receiver before the launch check starts, so signals arriving
    // during that check reach this updater.
    s_installed.store(updater);
    ServerSignalsReceiver::install(updater);
    updater->checkAtLaunch();
    return updater;
}

std::optional<QString> Updater::locationProblem() const
{
    return installLocationProblem(appPathFromExecutable(m_setup.executablePath));
}

// --- state --------------------------------------------------------------------

void Updater::set(const Change& change)
{
    // The progress is replaced even when the change gives none, so any later change without
    // progress hides the bar.
    if (change.m_phase)
        m_phase = *change.m_phase;
    m_progress = change.m_progress;
    if (change.m_setError)
        m_error = change.m_error;
    if (change.m_setInfo)
        m_info = change.m_info;
    notify();
}

void Updater::recompute()
{
    const UpdateDecision next = decide(m_entry, m_serverMinimum, m_serverRefusal);
    // The "Later" choice survives a recompute only while the offered build stays the same; a
    // change from no release to one also resets it.
    const auto buildOf = [](const UpdateDecision& d) { return d.release ? std::optional(d.release->build) : std::nullopt; };
    if (buildOf(next) != buildOf(m_decision))
        m_laterChosen = false;
    m_decision = next;
}

// --- checks -------------------------------------------------------------------

void Updater::checkAtLaunch()
{
    startCheck(false);
}

void Updater::checkNow()
{
    startCheck(true);
}

bool Updater::startCheck(bool userInitiated)
{
    if (m_checkRunning) {
        // The user asked while a silent check runs: that check now reports
        // its outcome, so the request does not vanish without a trace.
        m_checkReportsToUser = m_checkReportsToUser || userInitiated;
        return false;
    }
    // No checks during download, verification or installation.
    if (m_phase != UpdatePhase::idle && m_phase != UpdatePhase::checking)
        return false;
    m_checkRunning = true;
    // Set before the coroutine starts, so a request made while it runs takes the branch above.
    m_checkReportsToUser = userInitiated;
    set(Change().phase(UpdatePhase::checking).clearError().clearInfo());
    detach(runCheck());
    return true;
}

QCoro::Task<> Updater::runCheck()
{
    QPointer<Updater> self(this);
    // The fetcher is kept in this frame, so that it outlives the wait even
    // if the updater does not.
    const UpdaterSetup::Fetch fetch = m_setup.fetchManifest;
    std::exception_ptr failure;
    try {
        // Without an update store there is nothing to ask: say so rather
        // than report a failed look-up of a placeholder host.
        if (!manifest_fetch::isConfigured(m_setup.manifestAddress))
            throw UpdateException(QString::fromUtf8(manifest_texts::noUpdateStore));
        const QString text = co_await fetch(m_setup.manifestAddress);
        // If the updater was destroyed during the fetch, no member may be touched.
        if (!self)
            co_return;
        acceptManifestText(text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before set runs, so observers never see a finished check still running.
    m_checkRunning = false;
    if (failure) {
        failCheck(failureText(failure, texts::checkFailedPrefix));
        co_return;
    }
    // Only a successful check recomputes; after a failure the previous decision stays.
    recompute();
    Change done = Change().phase(UpdatePhase::idle);
    if (m_checkReportsToUser && m_decision.need == UpdateNeed::none)
        done.info(texts::upToDate());
    else if (m_checkReportsToUser && m_decision.need == UpdateNeed::optional)
        m_laterChosen = false; // the user asked: show the offer again
    set(done);
}

void Updater::acceptManifestText(const QString& text)
{
    // Any failure to verify or accept throws, and runCheck's catch turns it into the failure text.
    const Manifest manifest = ManifestVerifier(*m_setup.trustedKeys).verify(text);
    SeqStore store(m_setup.updateDirectory);
    m_entry = acceptManifest(manifest, store);
}

void Updater::failCheck(const QString& message)
{
    // A silent check says nothing, and takes an older error with it, unless
    // the console is blocked: then its error belongs on the blocking screen.
    if (m_checkReportsToUser || m_decision.need == UpdateNeed::mandatory)
        set(Change().phase(UpdatePhase::idle).error(message));
    else
        set(Change().phase(UpdatePhase::idle).clearError());
}

// --- signals ------------------------------------------------------------------

void Updater::noteSignals(const ServerSignals& found)
{
    // A reply without any update signal changes nothing.
    if (!found.any())
        return;
    bool minimumChanged = false;
    // A reply only ever replaces the minimum or refusal; a reply that lacks one leaves the held
    // value as it was.
    if (found.minimumBuild && found.minimumBuild != m_serverMinimum) {
        m_serverMinimum = found.minimumBuild;
        minimumChanged = true;
    }
    // When both changed, one recompute and one notification cover them.
    if (found.refusal && found.refusal != m_serverRefusal) {
        m_serverRefusal = found.refusal;
        recompute();
        notify();
    } else if (minimumChanged) {
        recompute();
        notify();
    }

    // A reply that advertises nothing newer still starts a check while the console is blocked, so
    // a mandatory update keeps looking for its release.
    const bool advertisesNewer = found.latestBuild && *found.latestBuild > AppIdentity::build;
    if (!advertisesNewer && m_decision.need != UpdateNeed::mandatory)
        return;
    // Example: an advertised build of 120 above our 118 is keyed 120; with none advertised the key
    // is our own build, so repeated replies start at most one check per key.
    const qint64 build = found.latestBuild.value_or(AppIdentity::build);
    // A build counts as seen only once its check has started: a check that
    // was dropped (another one ran) is tried again on the next reply.
    if (!m_seenLatestBuilds.contains(build) && startCheck(false))
        m_seenLatestBuilds.insert(build);
}

// --- installation -------------------------------------------------------------

void Updater::installNow()
{
    // This error is shown whatever the phase.
    if (!m_decision.release || !m_entry) {
        set(Change().error(QString::fromUtf8(texts::nothingToInstall)));
        return;
    }
    if (m_phase != UpdatePhase::idle)
        return;
    // A copy that cannot replace itself is refused before anything is downloaded.
    if (const std::optional<QString> problem = locationProblem()) {
        set(Change().error(*problem));
        return;
    }
    // Release and entry go in by value, so a later recompute cannot change the running
    // installation.
    detach(runInstall(*m_decision.release, *m_entry));
}

QCoro::Task<> Updater::runInstall(Release release, AppEntry entry)
{
    QPointer<Updater> self(this);
    // An empty path when the executable's application path cannot be derived.
    const QString currentApp = appPathFromExecutable(m_setup.executablePath).value_or(QString());
    const std::function<void()> quitNow = m_setup.onQuit;
    // A fresh set of steps for each installation, owned by this frame.
    std::unique_ptr<InstallSteps> steps = m_setup.installer(m_setup.updateDirectory);
    set(Change().phase(UpdatePhase::downloading).progress(0.0).clearError().clearInfo());
    try {
        // Captures the QPointer, so progress arriving after destruction is dropped.
        const InstallSteps::Progress onProgress = [self](qint64 received, qint64 total) {
            if (self)
                self->noteDownloaded(received, total);
        };
        const QString archive = co_await steps->download(release, onProgress);
        if (!self)
            co_return;
        set(Change().phase(UpdatePhase::verifying));
        const QString app = co_await steps->unpack(archive);
        if (!self)
            co_return;
        co_await steps->check(app, entry, release);
        if (!self)
            co_return;
        set(Change().phase(UpdatePhase::installing));
        co_await steps->handOff(currentApp, app);
        if (!self)
            co_return;
        // The frame's own copy of the quit action is called.
        quitNow();
    } catch (...) {
        // A failure in any step returns to idle with the error; whatever the earlier steps
        // produced is left as it is here.
        if (self)
            set(Change().phase(UpdatePhase::idle).error(
                failureText(std::current_exception(), texts::installFailedPrefix)));
    }
}

void Updater::noteDownloaded(qint64 received, qint64 total)
{
    // Totals of zero or less are unknown sizes, and calls after the download phase are late ones;
    // both are ignored.
    if (m_phase != UpdatePhase::downloading || total <= 0)
        return;
    // Example: 1536 of 1024 bytes clamps to 1.0.
    const double fraction = std::clamp(double(received) / double(total), 0.0, 1.0);
    // One notification per whole percent: the overlay shows no finer steps,
    // and each rebuild runs the location write test again.
    const bool samePercent = m_progress && wholePercent(*m_progress) == wholePercent(fraction);
    m_progress = fraction;
    if (!samePercent)
        notify();
}

// --- small actions ------------------------------------------------------------

void Updater::later()
{
    // Bypasses set, so progress, error and information stay as they were.
    m_laterChosen = true;
    notify();
}

void Updater::quit()
{
    if (m_setup.onQuit)
        m_setup.onQuit();
}

// Since set always replaces the progress, this also hides a download's progress until the next
// report restores it.
void Updater::clearInfoAndError()
{
    set(Change().clearError().clearInfo());
}

} // namespace quillane
