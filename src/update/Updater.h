#pragma once
// The self-updater's one state object: it checks the update manifest, keeps
// the update decision, runs an installation from download to hand-off and
// holds everything the update overlay shows.

#include "core/Observable.h"
#include "update/AppEntry.h"
#include "update/InstallSteps.h"
#include "update/ServerSignals.h"
#include "update/TrustedKeys.h"
#include "update/UpdateDecision.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>

namespace quillane {

// What the updater is doing, in the order an installation passes through.
enum class UpdatePhase { idle, checking, downloading, verifying, installing };

// Everything the updater talks to. The defaults are the program's own; tests
// replace what they need.
struct UpdaterSetup {
    // Fetches the manifest text at an address (fails with UpdateException).
    using Fetch = std::function<QCoro::Task<QString>(QUrl address)>;

    QUrl manifestAddress;          // default: the built-in address
    QString updateDirectory;       // default: updateDirFor()
    std::optional<TrustedKeyTable> trustedKeys; // default: the built-in table
    Fetch fetchManifest;           // default: HTTPS with the platform's roots
    InstallStepsFactory installer; // default: the real installer
    QString executablePath;        // default: this process's executable, resolved
    std::function<void()> onQuit;  // default: QCoreApplication::exit(0)

    // Fills every field left empty with the program's own value.
    UpdaterSetup withDefaults() const;
};

class Updater final : public Observable, public ServerSignalsReceiver {
    Q_OBJECT
public:
    explicit Updater(UpdaterSetup setup = {}, QObject* parent = nullptr);
    ~Updater() override;

    // Creates the process's updater, makes it the installed one (also the
    // receiver of the servers' update signals) and starts the silent launch
    // check without waiting for it. The caller owns the result (or gives it
    // `parent`); destroying it uninstalls it.
    static Updater* install(UpdaterSetup setup = {}, QObject* parent = nullptr);
    // The installed updater, or null. Safe to read from any thread; the
    // updater itself is used only on the main thread.
    static Updater* installed() { return s_installed.load(); }

    // --- state -------------------------------------------------------------
    const UpdateDecision& decision() const { return m_decision; }
    UpdatePhase phase() const { return m_phase; }
    // Download progress from 0 to 1, or none.
    std::optional<double> progress() const { return m_progress; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& info() const { return m_info; }
    // The user chose "Later" for the current release.
    bool laterChosen() const { return m_laterChosen; }
    bool checkRunning() const { return m_checkRunning; }
    const std::optional<AppEntry>& entry() const { return m_entry; }
    std::optional<qint64> serverMinimum() const { return m_serverMinimum; }
    const std::optional<QString>& serverRefusal() const { return m_serverRefusal; }
    const QString& executablePath() const { return m_setup.executablePath; }
    const QString& updateDirectory() const { return m_setup.updateDirectory; }

    // Why this copy cannot replace itself, or none. Runs a write test in the
    // folder that holds the application every time it is asked.
    std::optional<QString> locationProblem() const;

    // --- actions -------------------------------------------------------------
    // The silent check at launch.
    void checkAtLaunch();
    // A check the user asked for ("Check for Updates…", "Try again"). While
    // a silent check runs, that check reports to the user instead.
    void checkNow();
    // Downloads, verifies and installs the offered release, then quits.
    void installNow();
    // Hides the offer of the current release.
    void later();
    // Asks the application to exit.
    void quit();
    void clearInfoAndError();

    // Update signals of one reply (main thread; repeats are harmless).
    void noteSignals(const ServerSignals& found) override;

private:
    // A change of the shown state: the phase, error and information change
    // only when given (or cleared); the progress is always replaced.
    class Change {
    public:
        Change& phase(UpdatePhase value) { m_phase = value; return *this; }
        Change& progress(double value) { m_progress = value; return *this; }
        Change& error(const QString& text) { m_error = text; m_setError = true; return *this; }
        Change& clearError() { m_error.reset(); m_setError = true; return *this; }
        Change& info(const QString& text) { m_info = text; m_setInfo = true; return *this; }
        Change& clearInfo() { m_info.reset(); m_setInfo = true; return *this; }

    private:
        friend class Updater;
        std::optional<UpdatePhase> m_phase;
        std::optional<double> m_progress;
        std::optional<QString> m_error;
        std::optional<QString> m_info;
        bool m_setError = false;
        bool m_setInfo = false;
    };
    // The one setter of the shown state; notifies.
    void set(const Change& change);

    // Starts a check unless one runs or an installation does; true when it
    // started.
    bool startCheck(bool userInitiated);
    QCoro::Task<> runCheck();
    // Verifies the text, applies the anti-rollback rule and keeps the entry.
    void acceptManifestText(const QString& text);
    void failCheck(const QString& message);
    QCoro::Task<> runInstall(Release release, AppEntry entry);
    void noteDownloaded(qint64 received, qint64 total);
    void recompute();

    UpdaterSetup m_setup;

    UpdateDecision m_decision;
    UpdatePhase m_phase = UpdatePhase::idle;
    std::optional<double> m_progress;
    std::optional<QString> m_error;
    std::optional<QString> m_info;
    bool m_laterChosen = false;
    std::optional<AppEntry> m_entry;
    std::optional<qint64> m_serverMinimum;
    std::optional<QString> m_serverRefusal;
    QSet<qint64> m_seenLatestBuilds;
    bool m_checkRunning = false;
    // Whether the running check reports its outcome to the user.
    bool m_checkReportsToUser = false;

    static inline std::atomic<Updater*> s_installed{nullptr};
};

} // namespace quillane
