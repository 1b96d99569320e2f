// The updater's installation, from "Update now" to quitting, against an
// installer whose steps the tests hold or fail.

#include "UpdaterFixture.h"

#include "update/UpdateException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <stdexcept>

using namespace quillane;
using namespace quillane::test;

namespace {

using UpdaterInstall = UpdaterFixture;

// The path the fake unpack step always returns.
const QString staged = "/updates/staging/Quillane.app";

} // namespace

TEST_F(UpdaterInstall, RunsEveryStepInOrderThenQuits)
{
    Updater& u = makeWithLatest(11);
    std::vector<UpdatePhase> phases;
    QObject::connect(&u, &Updater::changed, [&] {
        // A phase is kept only when it differs from the last one, since changed also fires for
        // progress.
        if (phases.empty() || phases.back() != u.phase())
            phases.push_back(u.phase());
    });

    // With no step held, the whole installation runs inside installNow.
    u.installNow();
    EXPECT_EQ(installer.calls(), QStringList({"download 11", "unpack /updates/quillane-11.zip",
                                              "check " + staged + " 11",
                                              "handOff " + bundle.appPath() + " " + staged}));
    EXPECT_EQ(phases, (std::vector{UpdatePhase::downloading, UpdatePhase::verifying, UpdatePhase::installing}));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(u.error(), std::nullopt);
}

TEST_F(UpdaterInstall, ProgressIsReportedOncePerPercent)
{
    Updater& u = makeWithLatest(11); // zip_size 1024
    std::vector<qint64> chunks;
    // One report per byte, 1 to 1024 of 1024.
    for (qint64 received = 1; received <= 1024; ++received)
        chunks.push_back(received);
    installer.reportDuringDownload(chunks);
    // Holding at unpack stops the installation before it quits; releasing at the end lets it
    // finish.
    installer.holdAt("unpack");
    std::vector<long> percents;
    QObject::connect(&u, &Updater::changed, [&] {
        if (u.phase() == UpdatePhase::downloading && u.progress())
            percents.push_back(std::lround(*u.progress() * 100));
    });

    u.installNow();
    ASSERT_TRUE(installer.held());
    // 1024 chunks, one notification for each percent from 0 to 100.
    std::vector<long> expected(101);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(percents, expected);
    installer.release();
}

TEST_F(UpdaterInstall, AFailedStepReturnsToIdleWithItsMessage)
{
    struct Case {
        const char* step;
        std::exception_ptr failure;
        QString error;
    };
    const Case cases[] = {
        {"download", std::make_exception_ptr(UpdateException("The download is incomplete (512 of 1024 bytes).")),
         "The download is incomplete (512 of 1024 bytes)."},
        {"unpack", std::make_exception_ptr(std::runtime_error("No space left on device")),
         "The update failed: No space left on device"},
        {"check", std::make_exception_ptr(UpdateException("The update is build 11, not the announced build 12.")),
         "The update is build 11, not the announced build 12."},
        {"handOff", std::make_exception_ptr(std::runtime_error("cannot start /bin/sh")),
         "The update failed: cannot start /bin/sh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // A fresh installer for each case clears the calls and failures of the one before.
        installer = FakeInstaller();
        installer.failAt(c.step, c.failure);
        Updater& u = makeWithLatest(11);
        u.installNow();
        EXPECT_EQ(u.phase(), UpdatePhase::idle);
        EXPECT_EQ(u.error(), c.error);
        EXPECT_EQ(u.progress(), std::nullopt);
        EXPECT_EQ(quits, 0);

        // "Update now" works again.
        const qsizetype before = installer.calls().size();
        // The failure is still set, so only the first call of the second attempt is checked.
        u.installNow();
        // value() gives an empty string when no call was added, so a missing call fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(installer.calls().value(before), "download 11");
    }
}

TEST_F(UpdaterInstall, StartsOnlyFromIdleWithAReleaseAndAWritableLocation)
{
    struct Case {
        const char* name;
        qint64 latestBuild;
        QString executable; // empty: the writable temporary bundle
        bool checkRunning;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"no newer release", 10, {}, false, "There is no newer version in the update store to install."},
        {"a check is running", 11, {}, true, std::nullopt},
        {"not in a bundle", 11, "/opt/quillane/bin/Quillane", false,
         "This copy of Quillane is not running from an app bundle, so it cannot update itself."},
        {"on a disk image", 11, "/Volumes/Quillane/Quillane.app/Contents/MacOS/Quillane", false,
         "Move Quillane to Applications first, then open it from there."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installer = FakeInstaller();
        // Assigning over the store fails any fetch the previous case left held.
        store = FakeUpdateStore();
        store.answerAlways(signedManifest(signer, c.latestBuild));
        UpdaterSetup s = setup();
        if (!c.executable.isEmpty())
            s.executablePath = c.executable;
        Updater& u = make(s);
        u.checkAtLaunch();
        if (c.checkRunning) {
            // The launch check has already ended; holding from here on keeps checkNow's fetch
            // open, so the check is still running when installNow is called.
            store.holdFetches();
            u.checkNow();
        }
        u.installNow();
        EXPECT_TRUE(installer.calls().isEmpty());
        EXPECT_EQ(u.error(), c.error);
        EXPECT_EQ(quits, 0);
    }
}

TEST_F(UpdaterInstall, ASecondUpdateNowDuringAnInstallationDoesNothing)
{
    installer.holdAt("download");
    Updater& u = makeWithLatest(11);
    u.installNow();
    // The download is still held, so this second call comes during the installation.
    u.installNow();
    EXPECT_EQ(installer.calls(), QStringList{"download 11"});
    installer.release();
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdaterInstall, SignalsDuringAnInstallationStartNoCheckButAreTakenUpAfterIt)
{
    installer.holdAt("download");
    // The held download fails once it is released, which returns the updater to idle.
    installer.failAt("download", std::make_exception_ptr(UpdateException("The update server did not answer in time.")));
    Updater& u = makeWithLatest(11);
    u.installNow();
    u.noteSignals(latest(12));
    // The one fetch is the launch check's.
    EXPECT_EQ(store.fetchCount(), 1) << "no check during an installation";
    u.noteSignals(minimum(11));
    EXPECT_EQ(u.decision().need, UpdateNeed::mandatory) << "the decision still follows the servers";
    EXPECT_EQ(u.phase(), UpdatePhase::downloading);

    installer.release();
    ASSERT_EQ(u.phase(), UpdatePhase::idle);
    u.noteSignals(latest(12));
    // Back at idle, a newer latest build starts a check again.
    EXPECT_EQ(store.fetchCount(), 2);
}
