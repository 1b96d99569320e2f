// Downloading a release archive: size and digest checks, the files left in
// the update directory, and the texts of every failure.

#include "InstallerTestTools.h"
#include "LocalHttpsServer.h"

#include "support/TestPki.h"
#include "support/Wait.h"

#include "update/DownloadProgress.h"
#include "update/FileDigest.h"
#include "update/Installer.h"
#include "update/InstallerTexts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

using namespace quillane;
using namespace quillane::test;
using namespace std::chrono_literals;
namespace texts = quillane::installer_texts;

namespace {

// Fills `size` bytes with i*13 mod 251, so neighbouring bytes always differ; for example byte 20
// holds 260 mod 251 = 9.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 13 % 251);
    return bytes;
}

// Hex text of the SHA-256 of `bytes`, in the lowercase form toHex gives; release() and the digest
// test both compare against this form.
QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Answers with a head announcing `announced` bytes, then `body` in parts.
void answerInParts(QSslSocket& socket, const QByteArray& body, qint64 announced)
{
    LocalHttpsServer::sendHead(socket, announced);
    // Splits the body into four slices of size/4 + 1 bytes, written 0, 10, 20 and 30 ms after the
    // head; for 400000 bytes each slice is 100001 bytes and the last gets the remaining 99997. The
    // socket is the timers' context, so writes still pending when it is destroyed are dropped.
    const qsizetype part = body.size() / 4 + 1;
    for (int i = 0; i < 4; ++i)
        QTimer::singleShot(10 * i, &socket, [&socket, bytes = body.mid(i * part, part)] { socket.write(bytes); });
}

class InstallerDownload : public ::testing::Test {
protected:
    InstallerDownload() : m_server(TestPki::shared().server(QStringLiteral("updates.test"))) {}

    // Each call builds a fresh Installer with the given archive timeouts, three seconds each by
    // default.
    Installer installer(HttpsTimeouts timeouts = {3s, 3s, 3s}) const
    {
        InstallerSettings settings;
        settings.archiveTimeouts = timeouts;
        settings.trustedRoots = QSslCertificate::fromData(TestPki::shared().caPem(), QSsl::Pem);
        return Installer(updateDir(), settings);
    }

    // A release whose size and digest match `body` exactly and whose address on the local server
    // ends in quillane-<build>.zip; failure cases then change single fields of it.
    Release release(const QByteArray& body, qint64 build = 11) const
    {
        Release r;
        r.zipSha256 = sha256Hex(body);
        r.zipSize = body.size();
        r.version = QStringLiteral("1.1.0");
        r.build = build;
        r.zipUrl = m_server.url(QStringLiteral("/quillane-%1.zip").arg(build)).toString();
        return r;
    }

    QString updateDir() const { return m_dir.path() + QStringLiteral("/Library/update"); }
    // Where a finished archive of `build` is expected; the partial file is this path plus .part.
    QString archive(qint64 build = 11) const { return updateDir() + QStringLiteral("/quillane-%1.zip").arg(build); }

    // The failure text of a download, or "" when it succeeded.
    QString failureOf(const Release& r, HttpsTimeouts timeouts = {3s, 3s, 3s})
    {
        // Only UpdateException becomes a text, so any other exception fails the test instead of
        // passing as a message.
        try {
            await(installer(timeouts).download(r), 10000);
        } catch (const UpdateException& error) {
            return error.message();
        }
        return {};
    }

    QTemporaryDir m_dir;
    LocalHttpsServer m_server;
};

TEST_F(InstallerDownload, StoresTheArchiveUnderItsBuildAndReportsProgress)
{
    const QByteArray body = pattern(400000);
    // The server announces the exact size and sends the whole body in four slices.
    m_server.onRequest = [&](QSslSocket& s) { answerInParts(s, body, body.size()); };

    // Every (received, size) pair the progress callback hears, in order.
    QList<std::pair<qint64, qint64>> progress;
    const QString path = await(
        installer().download(release(body), [&](qint64 received, qint64 size) { progress.append({received, size}); }),
        10000);

    EXPECT_EQ(path, archive());
    EXPECT_EQ(readFile(path), body);
    // On success the partial file has become the final archive, so no .part is left behind.
    EXPECT_FALSE(QFile::exists(archive() + QStringLiteral(".part")));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), std::make_pair(qint64(body.size()), qint64(body.size())));
    // Pairs compare by received count first, so this checks that the counts never go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // The request line shows the archive was fetched by the path of its build, 11.
    EXPECT_TRUE(m_server.requestHead().startsWith("GET /quillane-11.zip HTTP/1.1"));
}

TEST_F(InstallerDownload, ReplacesAnOlderArchiveAndALeftOverPartialFile)
{
    // Three leftovers: a stale archive and a partial file larger than the new body, both under
    // build 11, and an archive of build 10.
    writeFile(archive(), "an archive of the same build from an earlier attempt");
    writeFile(archive() + QStringLiteral(".part"), QByteArray(900000, 'p'));
    writeFile(archive(10), "another build's archive");
    const QByteArray body = pattern(50000);
    m_server.onRequest = [&](QSslSocket& s) { answerInParts(s, body, body.size()); };

    await(installer().download(release(body)), 10000);

    // The new body replaces the stale archive, with nothing of the 900000-byte partial file mixed
    // in.
    EXPECT_EQ(readFile(archive()), body);
    EXPECT_FALSE(QFile::exists(archive() + QStringLiteral(".part")));
    // Archives of other builds are not touched.
    EXPECT_EQ(readFile(archive(10)), "another build's archive");
}

// A failed download leaves no archive under the release's name; what it
// leaves as the partial file is the case's business.
struct FailureCase {
    const char* name;
    // Answers the request; it gets the socket and the 120000-byte body.
    std::function<void(QSslSocket&, const QByteArray& body)> serve;
    // Changes the release before the download, or is empty to leave it as built.
    std::function<void(Release&)> alter;
    // The failure text expected for the release as changed.
    std::function<QString(const Release&)> expected;
    // How many bytes the partial file holds afterwards (at most, when the
    // server's chunking decides), or -1 for none.
    qint64 partialBytes;
    // When true, partialBytes is an upper bound for the partial file's size rather than its exact
    // size.
    bool atMost = false;
};

class InstallerDownloadFailure : public InstallerDownload, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InstallerDownloadFailure, FailsWithItsTextAndKeepsNoArchive)
{
    const FailureCase& c = GetParam();
    const QByteArray body = pattern(120000);
    m_server.onRequest = [&](QSslSocket& s) { c.serve(s, body); };
    // Built from the unchanged body, so size 120000 with its digest, then changed by the case.
    Release r = release(body);
    if (c.alter)
        c.alter(r);

    // The pause between chunks is generous enough for a slow (sanitized,
    // loaded) machine; only the stalling case waits it out.
    EXPECT_EQ(failureOf(r, {3s, 3s, 1s}), c.expected(r));
    // Whatever the failure, nothing is left under the archive's final name.
    EXPECT_FALSE(QFile::exists(archive()));
    const QString partial = archive() + QStringLiteral(".part");
    if (c.partialBytes < 0)
        EXPECT_FALSE(QFile::exists(partial));
    else if (c.atMost)
        EXPECT_LE(QFileInfo(partial).size(), c.partialBytes);
    else
        EXPECT_EQ(QFileInfo(partial).size(), c.partialBytes);
}

// Wraps a fixed text as an expected-text function that ignores the release.
const auto fixed = [](const char* text) { return [text](const Release&) { return QString::fromLatin1(text); }; };

// The digest mismatch, the 404 answer and the plain http address leave no partial file, while the
// size and stall failures keep what was already written.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerDownloadFailure,
    ::testing::Values(
        // The size check stops the transfer before anything past the
        // announced size is written.
        FailureCase{"LongerThanAnnounced",
                    [](QSslSocket& s, const QByteArray& body) {
                        // The server announces and sends 190000 bytes while the release says
                        // 120000; however the slices fall, the partial file ends at no more than
                        // 120000 bytes.
                        answerInParts(s, body + pattern(70000), body.size() + 70000);
                    },
                    {}, fixed(texts::downloadTooLarge), 120000, true},
        FailureCase{"ShorterThanAnnounced",
                    [](QSslSocket& s, const QByteArray& body) {
                        // Head and body agree on 100000 bytes, so the transfer ends cleanly but
                        // short of the release's 120000; the text names both counts and the 100000
                        // bytes stay in the partial file.
                        answerInParts(s, body.left(100000), 100000);
                    },
                    {}, [](const Release& r) { return texts::downloadIncomplete(100000, r.zipSize); }, 100000},
        FailureCase{"WrongDigest", [](QSslSocket& s, const QByteArray& body) { answerInParts(s, body, body.size()); },
                    [](Release& r) { r.zipSha256 = QString(64, QLatin1Char('0')); }, fixed(texts::checksumMismatch),
                    -1},
        FailureCase{"NotFound",
                    [](QSslSocket& s, const QByteArray&) { LocalHttpsServer::respond(s, 404, "no such file"); }, {},
                    [](const Release&) { return texts::serverAnswered(404); }, -1},
        FailureCase{"PlainHttpAddress", [](QSslSocket&, const QByteArray&) {},
                    [](Release& r) { r.zipUrl.replace(QStringLiteral("https:"), QStringLiteral("http:")); },
                    fixed(texts::notSecureAddress), -1},
        FailureCase{"StallsAfterTheHead",
                    [](QSslSocket& s, const QByteArray& body) {
                        // Announces the full 120000 bytes but sends only 1000 and keeps the
                        // connection open, so only a timeout ends the download; the 1000 bytes
                        // remain in the partial file.
                        LocalHttpsServer::sendHead(s, body.size());
                        s.write(body.left(1000));
                    },
                    {}, fixed(texts::serverTimedOut), 1000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallerDownload, NetworkAndTrustFailuresNameTheSystemsReason)
{
    Release unreachable = release("x");
    // The address uses the port closedPort() returns, and the test expects the connection to fail
    // there.
    unreachable.zipUrl = QStringLiteral("https://127.0.0.1:%1/quillane-11.zip").arg(closedPort());
    const QString unreachableText = failureOf(unreachable);
    EXPECT_TRUE(unreachableText.startsWith(QStringLiteral("Cannot reach the update server (")));
    EXPECT_TRUE(unreachableText.endsWith(QStringLiteral(").")));
    // Longer than the text with empty parentheses, so the system's reason inside them is not
    // empty.
    EXPECT_GT(unreachableText.size(), QStringLiteral("Cannot reach the update server ().").size());

    // A second server for the same name, but with a certificate from foreignServer that the
    // installer's trusted roots are expected to refuse.
    LocalHttpsServer foreign(TestPki::shared().foreignServer(QStringLiteral("updates.test")));
    foreign.onRequest = [](QSslSocket& s) { LocalHttpsServer::respond(s, 200, "x"); };
    Release untrusted = release("x");
    untrusted.zipUrl = foreign.url(QStringLiteral("/quillane-11.zip")).toString();
    const QString untrustedText = failureOf(untrusted);
    EXPECT_TRUE(untrustedText.startsWith(QStringLiteral("The update server could not be trusted (")));
    // No request reached the server, so the download stopped at the TLS handshake before sending
    // anything.
    EXPECT_EQ(foreign.requestCount(), 0);
}

// The digest is read back in chunks across turns of the event loop; every
// chunk boundary must count each byte exactly once.
TEST(InstallerDigest, MatchesAOneShotDigestWhateverTheChunking)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/archive.zip");
    // Sizes 0, 1, 700 and 1001 against chunks of 1, 7, 100 and 1 MiB: 700 splits into exactly 100
    // chunks of 7, 1001 into ten chunks of 100 plus one of 1 byte, and 0 yields the digest of no
    // bytes.
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(700), qsizetype(1001)}) {
        const QByteArray bytes = pattern(size);
        writeFile(path, bytes);
        for (const qint64 chunk : {qint64(1), qint64(7), qint64(100), qint64(1024 * 1024)})
            EXPECT_EQ(await(sha256OfFile(path, chunk)), sha256Hex(bytes)) << size << " in chunks of " << chunk;
    }
    // A file that does not exist makes the digest fail with std::runtime_error instead of giving a
    // value.
    EXPECT_THROW(await(sha256OfFile(dir.path() + QStringLiteral("/missing.zip"))), std::runtime_error);
}

// A listener that redraws hears at most one report per whole percent, and
// always the final count.
TEST(DownloadProgress, ReportsAtMostOncePerPercentAndAlwaysTheEnd)
{
    struct Case {
        qint64 size;
        qint64 step;
        int expectedReports;
    };
    // Traced: 1000 in steps of 400 reports at 400, 800 and 1000, three reports; size 1 skips the
    // loop and reports only the final 1; 300 in steps of 1 gives one report per whole percent from
    // 0 to 99 plus the end, 101; 100000 in steps of 10 also gives 101.
    for (const Case& c : {Case{100000, 10, 101}, Case{1000, 400, 3}, Case{1, 1, 1}, Case{300, 1, 101}}) {
        QList<qint64> reports;
        DownloadProgress progress([&](qint64 received, qint64) { reports.append(received); }, c.size);
        // Feeds every step below the size; the final count is sent separately, even when no step
        // lands on it.
        for (qint64 received = c.step; received < c.size; received += c.step)
            progress.received(received);
        progress.received(c.size);
        EXPECT_EQ(reports.size(), c.expectedReports) << c.size << " by " << c.step;
        ASSERT_FALSE(reports.isEmpty());
        EXPECT_EQ(reports.last(), c.size);
    }
}

} // namespace
