// Fetching the manifest from a local TLS server: every way the update store
// can fail maps to its own text, and the limits hold at their edges.

#include "LocalHttpsServer.h"

#include "support/TestPki.h"
#include "support/Wait.h"

#include "update/HttpsGetter.h"
#include "update/ManifestFetch.h"
#include "update/UpdateException.h"

#include <QSslCertificate>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <variant>

using namespace quillane;
using namespace quillane::test;
using namespace std::chrono_literals;

namespace {

// Only the test CA's certificates are given to the getter as roots, so only server identities
// issued by that CA can pass the TLS check.
QList<QSslCertificate> pinnedRoots()
{
    return QSslCertificate::fromData(TestPki::shared().caPem(), QSsl::Pem);
}

// Generous limits for the phases a case does not test, short ones for the
// phase it does: no case waits for real seconds.
HttpsTimeouts quickTimeouts()
{
    // The cases show the order of the three phases: the first limit is the connect time-out, the
    // second bounds the wait for the answer head, and the third bounds each gap between body
    // chunks.
    return {3000ms, 3000ms, 3000ms};
}

// After a fetch exactly one member is set, according to how fetchText ended.
struct Outcome {
    std::optional<QString> text;     // the manifest text on success
    std::optional<QString> failure;  // UpdateException's message
    std::optional<std::string> unexpected; // any other exception
};

Outcome fetch(const HttpsTimeouts& timeouts, const QUrl& url)
{
    // A new getter for each call, so no state carries from one fetch to the next.
    const HttpsGetter getter(timeouts, pinnedRoots());
    Outcome outcome;
    try {
        outcome.text = await(manifest_fetch::fetchText(getter, url), 10000);
    } catch (const UpdateException& error) {
        outcome.failure = error.message();
    } catch (const std::exception& error) {
        outcome.unexpected = error.what();
    }
    return outcome;
}

// Sends `body` in `pieces` parts, `gapMs` apart.
void sendInPieces(QSslSocket& socket, const QByteArray& body, int pieces, int gapMs)
{
    // The head announces the full size before any piece is sent.
    LocalHttpsServer::sendHead(socket, body.size());
    // Adding one makes sure the pieces cover the whole body: 5000 bytes in 5 pieces gives
    // 1001-byte parts at offsets 0, 1001, 2002, 3003 and 4004, and mid() cuts the last one to 996
    // bytes.
    const qsizetype size = body.size() / pieces + 1;
    for (int i = 0; i < pieces; ++i) {
        // Timers fire at 0, gapMs, 2·gapMs and so on; the socket is the context object, so pending
        // writes are dropped if the socket goes away.
        QTimer::singleShot(gapMs * i, &socket, [&socket, part = body.mid(i * size, size)] { socket.write(part); });
    }
}

} // namespace

TEST(ManifestFetch, ReturnsTheBodyOfA200Answer)
{
    LocalHttpsServer server(TestPki::shared().server("updates.test"));
    // The body is given as bytes and the expected text is decoded from the same bytes as UTF-8.
    server.onRequest = [](QSslSocket& s) { LocalHttpsServer::respond(s, 200, "{\"schema\":1,\"x\":\"\xc3\xa9\"}"); };
    const Outcome outcome = fetch(quickTimeouts(), server.url());
    EXPECT_EQ(outcome.failure, std::nullopt);
    EXPECT_EQ(outcome.text, QString::fromUtf8("{\"schema\":1,\"x\":\"\xc3\xa9\"}"));
}

TEST(ManifestFetch, TheSizeLimitIsExactlyOneMebibyte)
{
    struct Case {
        qsizetype size;
        bool accepted;
    };
    // 1048576 bytes is 1024 × 1024 and is accepted; one byte more is refused.
    for (const Case c : {Case{1048576, true}, Case{1048577, false}}) {
        SCOPED_TRACE(c.size);
        LocalHttpsServer server(TestPki::shared().server("updates.test"));
        const QByteArray body(c.size, 'a');
        server.onRequest = [&body](QSslSocket& s) { LocalHttpsServer::respond(s, 200, body); };
        const Outcome outcome = fetch(quickTimeouts(), server.url());
        if (c.accepted) {
            EXPECT_EQ(outcome.failure, std::nullopt);
            // value_or gives size 0 on failure, so the comparison fails instead of throwing.
            EXPECT_EQ(outcome.text.value_or(QString()).size(), c.size);
        } else {
            EXPECT_EQ(outcome.failure, "The update manifest is too large.");
        }
    }
}

TEST(ManifestFetch, TheChunkTimeOutRunsFromChunkToChunk)
{
    // Five pieces 60 ms apart take longer than one 250 ms chunk time-out,
    // but no single gap does.
    LocalHttpsServer server(TestPki::shared().server("updates.test"));
    // With 5 pieces the parts are 1001 bytes, and the last is sent 240 ms after the first.
    const QByteArray body(5000, 'b');
    server.onRequest = [&body](QSslSocket& s) { sendInPieces(s, body, 5, 60); };
    const Outcome outcome = fetch({3000ms, 3000ms, 250ms}, server.url());
    EXPECT_EQ(outcome.failure, std::nullopt);
    EXPECT_EQ(outcome.text, QString::fromLatin1(body));
}

namespace {

struct FailureCase {
    const char* label;
    // Installed as onRequest, so it runs once the request head has arrived.
    std::function<void(QSslSocket&)> answer; // the server's behaviour
    HttpsTimeouts timeouts;
    QString text;
};

} // namespace

TEST(ManifestFetch, AnswersOtherThanAFull200Fail)
{
    const QString timedOut = "The update store did not answer in time.";
    // The first three cases differ only in which limit is short: the head wait when nothing is
    // sent, and the chunk gap once the head or part of the body has been sent. All three give the
    // same text, and 204 fails like any other status that is not 200.
    const FailureCase cases[] = {
        {"no answer", [](QSslSocket&) {}, {3000ms, 150ms, 3000ms}, timedOut},
        {"head, then nothing", [](QSslSocket& s) { LocalHttpsServer::sendHead(s, 100); }, {3000ms, 3000ms, 150ms},
         timedOut},
        {"part of the body, then nothing",
         [](QSslSocket& s) {
             LocalHttpsServer::sendHead(s, 100);
             s.write(QByteArray(10, 'x'));
         },
         {3000ms, 3000ms, 150ms}, timedOut},
        {"not found", [](QSslSocket& s) { LocalHttpsServer::respond(s, 404, "gone"); }, quickTimeouts(),
         "The update store answered 404."},
        {"server error", [](QSslSocket& s) { LocalHttpsServer::respond(s, 500, ""); }, quickTimeouts(),
         "The update store answered 500."},
        {"no content", [](QSslSocket& s) { LocalHttpsServer::respond(s, 204, ""); }, quickTimeouts(),
         "The update store answered 204."},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        LocalHttpsServer server(TestPki::shared().server("updates.test"));
        server.onRequest = c.answer;
        const Outcome outcome = fetch(c.timeouts, server.url());
        EXPECT_EQ(outcome.failure, c.text);
        EXPECT_EQ(outcome.text, std::nullopt);
    }
}

TEST(ManifestFetch, ARedirectIsAnAnswerNotFollowed)
{
    LocalHttpsServer server(TestPki::shared().server("updates.test"));
    // The Location points back at this same server, so a followed redirect would show up as a
    // second request.
    const QByteArray location = "Location: " + server.url("/elsewhere.json").toEncoded() + "\r\n";
    server.onRequest = [&](QSslSocket& s) {
        if (server.requestHead().startsWith("GET /manifest.json "))
            LocalHttpsServer::respond(s, 301, "", location);
        else
            LocalHttpsServer::respond(s, 200, "{}");
    };
    const Outcome outcome = fetch(quickTimeouts(), server.url());
    EXPECT_EQ(outcome.failure, "The update store answered 301.");
    // Gives a second request time to arrive before the count is checked.
    pumpEvents(50);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST(ManifestFetch, UntrustedServersAreRefused)
{
    struct Case {
        const char* label;
        PemPair identity;
    };
    const Case cases[] = {
        {"signed by another CA", TestPki::shared().foreignServer("updates.test")},
        {"issued for another name", TestPki::shared().wrongNameServer()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LocalHttpsServer server(c.identity);
        server.onRequest = [](QSslSocket& s) { LocalHttpsServer::respond(s, 200, "{}"); };
        const Outcome outcome = fetch(quickTimeouts(), server.url());
        const QString text = outcome.failure.value_or(QString());
        // Only the start and end of the text are fixed; the next check requires a non-empty reason
        // between the parentheses.
        EXPECT_TRUE(text.startsWith("The update store could not be trusted (") && text.endsWith(").")) << text.toStdString();
        EXPECT_GT(text.size(), QString("The update store could not be trusted ().").size());
        // A refused certificate ends the connection before any request head reaches the server.
        EXPECT_EQ(server.requestCount(), 0);
    }
}

TEST(ManifestFetch, UnreachableStores)
{
    // Declared outside the loop so it keeps listening while the cases run.
    SilentServer silent;
    struct Case {
        const char* label;
        QUrl url;
        HttpsTimeouts timeouts;
    };
    const Case cases[] = {
        {"closed port", QUrl(QStringLiteral("https://127.0.0.1:%1/manifest.json").arg(closedPort())), quickTimeouts()},
        {"no TLS handshake within the connect time-out", silent.url(), {150ms, 3000ms, 3000ms}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome outcome = fetch(c.timeouts, c.url);
        const QString text = outcome.failure.value_or(QString());
        EXPECT_TRUE(text.startsWith("Cannot reach the update store (") && text.endsWith(").")) << text.toStdString();
        EXPECT_GT(text.size(), QString("Cannot reach the update store ().").size());
    }
}

TEST(ManifestFetch, OnlyHttpsAddressesAreFetched)
{
    LocalHttpsServer server(TestPki::shared().server("updates.test"));
    QUrl plain = server.url();
    plain.setScheme("http");
    // A plain http address to the live server, an ftp address, https without a host and an empty
    // URL all give the same text.
    for (const QUrl& url : {plain, QUrl("ftp://127.0.0.1/manifest.json"), QUrl("https:///manifest.json"), QUrl()}) {
        SCOPED_TRACE(url.toString().toStdString());
        EXPECT_EQ(fetch(quickTimeouts(), url).failure, "The update address is not a secure web address.");
    }
    pumpEvents(50);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(ManifestFetch, ABodyThatIsNotUtf8IsAnUnexpectedFailure)
{
    LocalHttpsServer server(TestPki::shared().server("updates.test"));
    // These body bytes are not valid UTF-8, and the test expects that to surface as an exception
    // other than UpdateException.
    server.onRequest = [](QSslSocket& s) { LocalHttpsServer::respond(s, 200, "{\"a\":\"\xed\xa0\x80\"}"); };
    const Outcome outcome = fetch(quickTimeouts(), server.url());
    EXPECT_EQ(outcome.failure, std::nullopt);
    EXPECT_TRUE(outcome.unexpected.has_value());
}

TEST(ManifestFetch, TheBuiltInAddressIsAnHttpsManifestAddress)
{
    // Only the shape of the built-in address is checked; it is never contacted.
    const QUrl address = manifest_fetch::address();
    EXPECT_TRUE(address.isValid());
    EXPECT_EQ(address.scheme(), "https");
    EXPECT_TRUE(address.path().endsWith("/manifest.json")) << address.toString().toStdString();
}
