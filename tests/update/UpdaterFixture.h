/*
 * Each setup() call wires this fixture's store, installer, signer and temporary bundle into a
 * fresh UpdaterSetup, and make() builds the updater from it and counts every changed signal. The
 * members are declared before `updater`, so the updater is destroyed first, and only then do the
 * installer and the store fail whatever they still hold.
 */
#pragma once
// An updater built around the fakes, in a temporary update directory and a
// temporary, writable application bundle.

#include "UpdaterFakes.h"

#include "update/Updater.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quillane::test {

class UpdaterFixture : public ::testing::Test {
public:
    UpdaterSetup setup()
    {
        UpdaterSetup s;
        s.manifestAddress = QUrl("https://updates.test/quillane/manifest.json");
        s.updateDirectory = updateDir.filePath("update");
        s.trustedKeys = signer.table();
        s.fetchManifest = store.fetcher();
        s.installer = installer.factory();
        s.executablePath = bundle.executablePath();
        // Quitting is only counted here; no process ends.
        s.onQuit = [this] { ++quits; };
        return s;
    }

    Updater& make(UpdaterSetup s)
    {
        // Assigning the new updater destroys the one made before, so a test can call make again
        // for each case.
        updater = std::make_unique<Updater>(std::move(s));
        QObject::connect(updater.get(), &Updater::changed, [this] { ++notifications; });
        return *updater;
    }
    Updater& make() { return make(setup()); }

    // Makes the updater and lets a silent check accept a manifest offering
    // `latestBuild`.
    Updater& makeWithLatest(qint64 latestBuild)
    {
        // With an answer set in advance, the launch check's fetch returns already resolved.
        store.answerAlways(signedManifest(signer, latestBuild));
        Updater& u = make();
        u.checkAtLaunch();
        return u;
    }

    QTemporaryDir updateDir;
    TemporaryBundle bundle;
    ManifestSigner signer;
    FakeUpdateStore store;
    FakeInstaller installer;
    int quits = 0;
    int notifications = 0;
    std::unique_ptr<Updater> updater;
};

inline ServerSignals latest(qint64 build)
{
    // Only the server's latest build is set; the minimum build and the refusal text stay empty.
    return ServerSignals{build, std::nullopt, std::nullopt};
}
inline ServerSignals minimum(qint64 build)
{
    return ServerSignals{std::nullopt, build, std::nullopt};
}
inline ServerSignals refusal(const QString& text)
{
    return ServerSignals{std::nullopt, std::nullopt, text};
}

} // namespace quillane::test
