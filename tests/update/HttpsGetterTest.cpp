// What the installer relies on besides the manifest fetch: streaming to a
// file under a byte limit, and failures of its own passing through.

#include "LocalHttpsServer.h"

#include "support/TestPki.h"
#include "support/Wait.h"

#include "update/HttpsGetter.h"

#include <QBuffer>
#include <QSslCertificate>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

using namespace quillane;
using namespace quillane::test;
using namespace std::chrono_literals;

namespace {

// All three timeouts are 3 s. The only trusted root is the test CA, so certificates from
// TestPki::server are accepted.
HttpsGetter testGetter()
{
    return HttpsGetter({3000ms, 3000ms, 3000ms}, QSslCertificate::fromData(TestPki::shared().caPem(), QSsl::Pem));
}

// i*7 mod 251 repeats every 251 bytes, so bytes written twice or out of place show in the
// comparison, unless shifted by a multiple of 251.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 251);
    return bytes;
}

// Answers with `body` written in a few parts, so it arrives in chunks.
void answerInParts(QSslSocket& socket, const QByteArray& body)
{
    // The head announces the whole size before any part of the body is sent.
    LocalHttpsServer::sendHead(socket, body.size());
    // The plus one makes four parts cover the body: for 5000 bytes, parts of 1251 and a last one
    // of 1247.
    const qsizetype part = body.size() / 4 + 1;
    for (int i = 0; i < 4; ++i)
        QTimer::singleShot(10 * i, &socket, [&socket, bytes = body.mid(i * part, part)] { socket.write(bytes); });
}

// Returns nullopt if the task succeeds; errors that are not HttpsError propagate.
std::optional<HttpsError::Kind> failureKind(QCoro::Task<qint64>&& task)
{
    try {
        await(std::move(task), 10000);
    } catch (const HttpsError& error) {
        return error.kind();
    }
    return std::nullopt;
}

} // namespace

TEST(HttpsGetter, StreamsTheBodyToAFileWithProgress)
{
    LocalHttpsServer server(TestPki::shared().server("updates.test"));
    const QByteArray body = pattern(300000);
    server.onRequest = [&body](QSslSocket& s) { answerInParts(s, body); };
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QList<qint64> progress;
    const HttpsGetter getter = testGetter();
    const qint64 received = await(
        getter.fetchToFile(server.url("/quillane-11.zip"), file, body.size(), [&](qint64 n) { progress.append(n); }),
        10000);
    EXPECT_EQ(received, body.size());
    EXPECT_EQ(file.data(), body);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), body.size());
    // Progress must never go down and must end at the full size.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST(HttpsGetter, StopsBeforeWritingPastTheLimit)
{
    LocalHttpsServer server(TestPki::shared().server("updates.test"));
    const QByteArray body = pattern(5000);
    server.onRequest = [&body](QSslSocket& s) { answerInParts(s, body); };
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    const HttpsGetter getter = testGetter();
    // The limit is one byte below the 5000-byte body, which must end in tooLarge.
    EXPECT_EQ(failureKind(getter.fetchToFile(server.url(), file, 4999)), HttpsError::Kind::tooLarge);
    // What was written before the stop must be a prefix of the body no longer than the limit.
    EXPECT_LE(file.data().size(), 4999);
    EXPECT_EQ(file.data(), body.left(file.data().size()));
}

TEST(HttpsGetter, AFailingWriteEndsTheTransfer)
{
    LocalHttpsServer server(TestPki::shared().server("updates.test"));
    server.onRequest = [](QSslSocket& s) { LocalHttpsServer::respond(s, 200, "data"); };
    // A device whose every write fails, as on a full disk.
    class FullDisk : public QIODevice {
    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char*, qint64) override { return -1; }
    } full;
    full.open(QIODevice::WriteOnly);
    const HttpsGetter getter = testGetter();
    // A write that fails must surface as std::runtime_error.
    EXPECT_THROW(await(getter.fetchToFile(server.url(), full, 100), 10000), std::runtime_error);
}

TEST(HttpsGetter, WhatTheSinkThrowsIsWhatTheGetThrows)
{
    struct Stop {};
    LocalHttpsServer server(TestPki::shared().server("updates.test"));
    server.onRequest = [](QSslSocket& s) { LocalHttpsServer::respond(s, 200, "data"); };
    const HttpsGetter getter = testGetter();
    // The sink's own exception type must come out of await unchanged.
    EXPECT_THROW(await(getter.stream(server.url(), [](const QByteArray&) { throw Stop{}; }), 10000), Stop);
}

TEST(HttpsGetter, KeepsWorkingWhenTheGetterIsGoneFirst)
{
    LocalHttpsServer server(TestPki::shared().server("updates.test"));
    server.onRequest = [](QSslSocket& s) { LocalHttpsServer::respond(s, 200, "late"); };
    auto getter = std::make_unique<HttpsGetter>(testGetter());
    QCoro::Task<QByteArray> task = getter->fetch(server.url(), 100);
    // The getter is destroyed before the task is awaited, and the task must still finish.
    getter.reset();
    EXPECT_EQ(await(std::move(task), 10000), "late");
}

TEST(HttpsGetter, RefusesAnEmptyRootList)
{
    // An empty root list is refused when the getter is constructed.
    EXPECT_THROW(HttpsGetter({1s, 1s, 1s}, QList<QSslCertificate>()), std::invalid_argument);
}
