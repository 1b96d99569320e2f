// The updater's checks and its answers to the servers' update signals,
// against a fake update store whose answers the tests give one by one.

#include "LocalHttpsServer.h"
#include "UpdaterFixture.h"

#include "console/api/GrpcConsoleApi.h"
#include "rpc/RpcMethods.h"
#include "support/TestConsoleServer.h"
#include "support/TestPki.h"
#include "support/Wait.h"
#include "update/HttpsGetter.h"
#include "update/ManifestFetch.h"
#include "update/UpdateException.h"

#include <QFile>
#include <QSslCertificate>

#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::test;

namespace {

// The info text a user check shows when the store offers nothing newer than this app, which the
// signal cases show to be build 10; a manifest for build 10 yields exactly this text.
const QString upToDate = "Quillane is up to date (Version 1.0.0 Beta (10)).";

// Builds the store failure the tests hand to fail or failAlways; its message reaches the user
// unchanged as the updater's error, as the silent-failure and refusal tests check.
std::exception_ptr storeUnreachable()
{
    return std::make_exception_ptr(UpdateException("Cannot reach the update store (Connection refused)."));
}

using UpdaterChecks = UpdaterFixture;
using UpdaterSignals = UpdaterFixture;

} // namespace

TEST_F(UpdaterChecks, AnUnreachableStoreIsReportedOnlyToTheUser)
{
    // The real fetch, against a port where nothing listens.
    UpdaterSetup s = setup();
    // The system's own wording for the failed connection ends up inside the parentheses, so the
    // checks below fix only the start, the end and a non-empty middle.
    s.manifestAddress = QUrl(QStringLiteral("https://127.0.0.1:%1/manifest.json").arg(closedPort()));
    // The setup's fetch is replaced by the real HTTPS path, trusting the shared test authority, so
    // the failure comes from the network code and not from the scripted store.
    s.fetchManifest = [](QUrl address) -> QCoro::Task<QString> {
        const HttpsGetter getter(manifest_fetch::timeouts(),
                                 QSslCertificate::fromData(TestPki::shared().caPem(), QSsl::Pem));
        co_return co_await manifest_fetch::fetchText(getter, address);
    };
    Updater& u = make(s);

    // A launch check is silent: it must end idle with no error even though the fetch fails.
    u.checkAtLaunch();
    // This fetch really goes over a socket and ends later, so the test polls until the check is
    // over instead of reading the state at once.
    ASSERT_TRUE(waitUntil([&] { return !u.checkRunning(); }));
    EXPECT_EQ(u.phase(), UpdatePhase::idle);
    EXPECT_EQ(u.error(), std::nullopt) << "a silent check shows nothing";

    u.checkNow();
    ASSERT_TRUE(waitUntil([&] { return !u.checkRunning(); }));
    const QString error = u.error().value_or(QString());
    EXPECT_TRUE(error.startsWith("Cannot reach the update store (")) << error.toStdString();
    EXPECT_TRUE(error.endsWith(").")) << error.toStdString();
    // Being longer than the text with empty parentheses proves the system's reason was kept, not
    // dropped.
    EXPECT_GT(error.size(), QString("Cannot reach the update store ().").size()) << "the system's message is kept";
}

TEST_F(UpdaterChecks, WithoutAnUpdateStoreTheUserIsToldSoAndNothingIsFetched)
{
    // The store would answer build 12, so a decision of none and zero fetches prove the updater
    // stopped before fetching rather than finding nothing newer.
    store.answerAlways(signedManifest(signer, 12));
    UpdaterSetup s = setup();
    // The build's placeholder address, under the reserved name that never
    // resolves.
    s.manifestAddress = QUrl("https://updates.velmora.invalid/quillane/manifest.json");
    Updater& u = make(s);

    // The check ends at once without any fetch, so nothing is awaited before reading the error.
    u.checkAtLaunch();
    EXPECT_EQ(u.error(), std::nullopt) << "a silent check shows nothing";
    u.checkNow();
    EXPECT_EQ(u.error(), "This build has no update store configured, so it cannot check for updates.");
    EXPECT_EQ(u.phase(), UpdatePhase::idle);
    EXPECT_FALSE(u.checkRunning());
    EXPECT_EQ(store.fetchCount(), 0) << "no look-up of a placeholder host";
    EXPECT_EQ(u.decision().need, UpdateNeed::none);
}

// Only the last label of the host decides: a host ending in the reserved name in any letter case,
// or being that name alone, counts as no store, as does an empty address, while the same name as a
// first label is a real store.
TEST(ManifestFetch, AnAddressUnderTheReservedInvalidNameIsNoUpdateStore)
{
    const struct {
        const char* address;
        bool configured;
    } cases[] = {
        {"https://updates.velmora.invalid/quillane/manifest.json", false},
        {"https://UPDATES.Velmora.INVALID/quillane/manifest.json", false},
        {"https://invalid/manifest.json", false},
        {"", false},
        {"https://updates.test/quillane/manifest.json", true},
        {"https://127.0.0.1:8443/manifest.json", true},
        {"https://invalid.example.com/manifest.json", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manifest_fetch::isConfigured(QUrl(c.address)), c.configured) << c.address;
}

// The error left by the user check must not outlive a later silent check, even one that fails the
// same way and reports nothing itself.
TEST_F(UpdaterChecks, ASilentFailureAlsoRemovesAnOlderError)
{
    store.failAlways(storeUnreachable());
    Updater& u = make();
    u.checkNow();
    ASSERT_EQ(u.error(), "Cannot reach the update store (Connection refused).");
    u.checkAtLaunch();
    EXPECT_EQ(u.error(), std::nullopt);
    EXPECT_EQ(u.phase(), UpdatePhase::idle);
}

// The store offers build 10, the app's own build, so the user check reports up to date as info,
// not as an error, and the text stays until clearInfoAndError.
TEST_F(UpdaterChecks, AUserCheckWithoutANewerBuildSaysUpToDateUntilOk)
{
    store.answerAlways(signedManifest(signer, 10));
    Updater& u = make();
    u.checkAtLaunch();
    EXPECT_EQ(u.info(), std::nullopt) << "the silent check says nothing";

    u.checkNow();
    EXPECT_EQ(u.decision().need, UpdateNeed::none);
    EXPECT_EQ(u.info(), upToDate);
    u.clearInfoAndError();
    EXPECT_EQ(u.info(), std::nullopt);
}

TEST_F(UpdaterChecks, LaterHidesTheSameReleaseUntilANewerOneOrTheUserAsks)
{
    // makeWithLatest is expected to leave an optional update for build 11 on offer.
    Updater& u = makeWithLatest(11);
    ASSERT_EQ(u.decision().need, UpdateNeed::optional);
    u.later();
    EXPECT_TRUE(u.laterChosen());

    // Two fetches by now show the same release was checked again, yet the earlier Later still
    // holds for it.
    u.noteSignals(latest(11)); // a silent check finds the same release
    EXPECT_EQ(store.fetchCount(), 2);
    EXPECT_TRUE(u.laterChosen()) << "the same release stays hidden";

    // The build 12 manifest becomes the answer before build 12 is advertised, so that check finds
    // the newer release and lifts Later.
    store.answerAlways(signedManifest(signer, 12, 6));
    u.noteSignals(latest(12));
    EXPECT_EQ(u.decision().release->build, 12);
    EXPECT_FALSE(u.laterChosen()) << "a newer release is offered again";

    u.later();
    // A user check brings the offer back, even for a release that Later hid.
    u.checkNow();
    EXPECT_FALSE(u.laterChosen()) << "asking shows the offer again";
}

// holdFetches leaves each fetch open until answer or fail, so the first check stays running while
// both later calls arrive; only one fetch is made and answering it reports once.
TEST_F(UpdaterChecks, ASecondCheckWhileOneRunsIsDropped)
{
    store.holdFetches();
    Updater& u = make();
    u.checkNow();
    u.checkNow();
    u.checkAtLaunch();
    EXPECT_EQ(store.fetchCount(), 1);
    store.answer(signedManifest(signer, 10));
    // Answering ends the check at once, with no waiting.
    EXPECT_FALSE(u.checkRunning());
    EXPECT_EQ(u.info(), upToDate) << "the one check reports once";
}

// A user check asked for while a silent one runs joins it instead of fetching again, so that
// check's outcome, failure or nothing newer, is shown as if the user had started it.
TEST_F(UpdaterChecks, AskingDuringASilentCheckMakesThatCheckReport)
{
    struct Case {
        const char* name;
        std::function<void(FakeUpdateStore&, const ManifestSigner&)> outcome;
        std::optional<QString> error;
        std::optional<QString> info;
    };
    const Case cases[] = {
        {"failure", [](FakeUpdateStore& s, const ManifestSigner&) { s.fail(storeUnreachable()); },
         "Cannot reach the update store (Connection refused).", std::nullopt},
        {"nothing newer",
         [](FakeUpdateStore& s, const ManifestSigner& k) { s.answer(signedManifest(k, 10)); }, std::nullopt,
         upToDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store per case resets the fetch count and the held fetch.
        store = FakeUpdateStore();
        store.holdFetches();
        Updater& u = make();
        u.checkAtLaunch();
        u.checkNow();
        // checkAtLaunch started the only fetch; checkNow joined it.
        EXPECT_EQ(store.fetchCount(), 1) << "no second fetch";
        c.outcome(store, signer);
        EXPECT_EQ(u.error(), c.error);
        EXPECT_EQ(u.info(), c.info);
    }
}

// Each case first gets build 11 under sequence 8 from a launch check, then makes the user check
// fail in its own way; the error must show while the decision for build 11 and the idle phase
// stay.
TEST_F(UpdaterChecks, AFailedCheckKeepsWhatWasKnown)
{
    struct Case {
        const char* name;
        std::function<void(UpdaterFixture&)> breakIt;
        QString text; // exact, or the beginning when it ends with ": "
    };
    const Case cases[] = {
        {"an older manifest",
         [](UpdaterFixture& f) { f.store.answerAlways(signedManifest(f.signer, 12, 7)); },
         "The update manifest is older than one already seen (7 < 8); it was refused."},
        {"signed with another key",
         [](UpdaterFixture& f) {
             // A fresh signer holds a different key from the fixture's, so its signature must not
             // verify.
             ManifestSigner other;
             f.store.answerAlways(signedManifest(other, 12, 9));
         },
         "The update manifest signature is wrong; it was not trusted."},
        {"a sequence file that cannot be written",
         [](UpdaterFixture& f) {
             // A file where the update directory should be.
             QFile::remove(f.updateDir.filePath("update/seq.json"));
             QDir(f.updateDir.filePath("update")).removeRecursively();
             // The file only has to exist; opening it for writing creates it empty, and the
             // updater can then no longer create its directory there.
             QFile blocker(f.updateDir.filePath("update"));
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
             f.store.answerAlways(signedManifest(f.signer, 12, 9));
         },
         "Cannot check for updates: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing both the directory and any blocking file left by an earlier case lets the
        // baseline check write its sequence again, so each case starts from sequence 8.
        QDir(updateDir.filePath("update")).removeRecursively();
        QFile::remove(updateDir.filePath("update"));
        store.answerAlways(signedManifest(signer, 11, 8));
        Updater& u = make();
        u.checkAtLaunch();
        ASSERT_EQ(u.decision().release->build, 11);

        c.breakIt(*this);
        u.checkNow();
        const QString error = u.error().value_or(QString());
        // A text ending in ": " means the system's reason follows, so only the prefix is fixed and
        // something must come after it.
        if (c.text.endsWith(": "))
            EXPECT_TRUE(error.startsWith(c.text) && error.size() > c.text.size()) << error.toStdString();
        else
            EXPECT_EQ(error, c.text);
        EXPECT_EQ(u.decision().release->build, 11) << "the entry and decision stay";
        EXPECT_EQ(u.phase(), UpdatePhase::idle);
    }
}

// --- signals ------------------------------------------------------------------

TEST_F(UpdaterSignals, TheServersDecideTheNeedAndWhenToCheck)
{
    // Each case feeds its replies in order, then checks the need and reason left at the end and
    // how many fetches the replies started.
    struct Case {
        const char* name;
        std::vector<ServerSignals> replies;
        UpdateNeed need;
        QString reason;
        int checks;
    };
    // A refusal's text becomes the reason, or a default text when empty; a minimum of 11 against
    // build 10 gives mandatory with both builds named; a minimum of 10 or an advertised build 10
    // starts no fetch; a reply without a minimum leaves the last one in force; a new minimum
    // replaces it; a refusal is not lifted by a lower minimum.
    const Case cases[] = {
        {"refusal", {refusal("Please update")}, UpdateNeed::mandatory, "Please update", 1},
        {"empty refusal", {refusal("")}, UpdateNeed::mandatory, "The server refused this version.", 1},
        {"minimum above this build", {minimum(11)}, UpdateNeed::mandatory,
         "The server requires build 11 or newer (this is build 10).", 1},
        {"minimum of this build", {minimum(10)}, UpdateNeed::none, "", 0},
        {"a later reply without a minimum keeps it", {minimum(11), latest(10)}, UpdateNeed::mandatory,
         "The server requires build 11 or newer (this is build 10).", 1},
        {"a new minimum replaces the old one", {minimum(11), minimum(10)}, UpdateNeed::none, "", 1},
        {"a refusal outlasts a lower minimum", {refusal("Old"), minimum(9)}, UpdateNeed::mandatory, "Old", 1},
        {"newer build advertised", {latest(12)}, UpdateNeed::none, "", 1},
        {"this build advertised", {latest(10)}, UpdateNeed::none, "", 0},
        {"nothing", {ServerSignals{}}, UpdateNeed::none, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store = FakeUpdateStore();
        store.holdFetches(); // decisions here come from the servers alone
        Updater& u = make();
        for (const ServerSignals& reply : c.replies)
            u.noteSignals(reply);
        EXPECT_EQ(u.decision().need, c.need);
        EXPECT_EQ(u.decision().reason, c.reason);
        EXPECT_EQ(store.fetchCount(), c.checks);
    }
}

// Repeated advertisements of one build start a single silent check between them: three replies
// naming 12 make one fetch, and a new build, 13, twice makes just one more.
TEST_F(UpdaterSignals, OneSilentCheckPerAdvertisedBuild)
{
    store.answerAlways(signedManifest(signer, 12));
    Updater& u = make();
    for (int i = 0; i < 3; ++i)
        u.noteSignals(latest(12));
    EXPECT_EQ(store.fetchCount(), 1);
    u.noteSignals(latest(13));
    u.noteSignals(latest(13));
    EXPECT_EQ(store.fetchCount(), 2);
}

TEST_F(UpdaterSignals, AnAdvertisementDroppedDuringACheckIsTakenUpLater)
{
    store.holdFetches();
    Updater& u = make();
    u.checkAtLaunch();
    u.noteSignals(latest(12)); // a check runs: this one cannot start
    EXPECT_EQ(store.fetchCount(), 1);
    store.answer(signedManifest(signer, 11));

    // The dropped advertisement left build 12 unchecked, so the next reply naming 12 starts a
    // fetch even though a check already ran.
    u.noteSignals(latest(12));
    EXPECT_EQ(store.fetchCount(), 2) << "the next reply advertising 12 checks";
    // Once a check has found 12, further advertisements of 12 fetch nothing.
    store.answer(signedManifest(signer, 12));
    EXPECT_EQ(u.decision().release->build, 12);
    u.noteSignals(latest(12));
    EXPECT_EQ(store.fetchCount(), 2);
}

TEST_F(UpdaterSignals, ARefusalBlocksAtOnceAndItsSilentCheckReportsOnTheScreen)
{
    store.holdFetches();
    Updater& u = make();
    // A refusal sets mandatory before any fetch ends and also starts one silent check.
    u.noteSignals(refusal("Please update"));
    EXPECT_EQ(u.decision().need, UpdateNeed::mandatory) << "before any check has ended";
    EXPECT_EQ(u.decision().reason, "Please update");
    EXPECT_EQ(store.fetchCount(), 1);

    // The same refusal, read again from the trailers, changes nothing.
    const int before = notifications;
    u.noteSignals(refusal("Please update"));
    // notifications counts the fixture's change notices; an unchanged count shows the repeated
    // refusal changed no state.
    EXPECT_EQ(notifications, before);
    EXPECT_EQ(store.fetchCount(), 1);

    // Failing the held fetch ends that silent check; unlike a silent launch check, its error is
    // shown because the app is blocked.
    store.fail(storeUnreachable());
    EXPECT_EQ(u.error(), "Cannot reach the update store (Connection refused).")
        << "while blocked, the silent check's error is shown";
}

TEST_F(UpdaterSignals, InstallMakesItTheReceiverOfTheConsoleServersSignals)
{
    store.holdFetches();
    // install registers this updater as the installed one and starts its launch check; the
    // unique_ptr owns it, so its reset later tears the registration down.
    std::unique_ptr<Updater> installed(Updater::install(setup()));
    EXPECT_EQ(Updater::installed(), installed.get());
    EXPECT_EQ(store.fetchCount(), 1) << "the launch check starts";
    // Answering with build 10 ends the launch check with nothing newer, so the decision below
    // comes from the server alone.
    store.answer(signedManifest(signer, 10));

    TestConsoleServer server;
    // The console server fails listBundles with a failed-precondition status whose message is a
    // prefix followed by the reason; only the part after the prefix becomes the decision's reason.
    server.reply(rpc::console::listBundles.path,
                 ScriptedReply::failing(grpc::StatusCode::FAILED_PRECONDITION, "app-update-required: Update now."));
    GrpcConsoleApi api(TestPki::shared().caPem(), server.endpoint(), [] {});
    // The call is expected to fail; only the signal it leaves behind matters, so the exception is
    // swallowed.
    try {
        await(api.listBundles());
    } catch (const std::exception&) {
    }
    // The signal reaches the updater through the console API, not directly, so the test waits for
    // the need to change.
    ASSERT_TRUE(waitUntil([&] { return installed->decision().need == UpdateNeed::mandatory; }));
    EXPECT_EQ(installed->decision().reason, "Update now.");
    ASSERT_FALSE(server.calls().empty());
    // The console call carries the app's name and version, with build 10, in its metadata.
    EXPECT_EQ(server.calls().front().metadata.find("x-velmora-app")->second, "quillane/1.0.0+10");

    // Destroying the installed updater unregisters it both as the updater and as the receiver of
    // server signals.
    installed.reset();
    EXPECT_EQ(Updater::installed(), nullptr);
    EXPECT_EQ(ServerSignalsReceiver::installed(), nullptr);
}
