/*
 * Tests the store that keeps the highest accepted manifest sequence number in a seq.json file
 * inside the update directory, and the anti-rollback check that acceptManifest builds on it. The
 * fixture gives each test a fresh temporary home and writes and reads the file as raw bytes, so a
 * test can tell whether the store rewrote it. It also builds manifests that hold one entry under a
 * chosen sequence. The tests cover strict parsing, missing or blocked files, writes only on a
 * higher number, cleanup of temporary files, file-system errors that propagate, and manifests that
 * leave the stored number alone.
 */
#include "ManifestSigner.h"

#include "update/Manifest.h"
#include "update/ManifestException.h"
#include "update/SeqStore.h"
#include "update/UpdateDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quillane;
using nlohmann::json;

namespace {

class SeqStoreTest : public ::testing::Test {
protected:
    // The update directory as it lies under a home directory, so the
    // folders above it do not exist yet.
    QString directory() const { return updateDirFor(m_home.path()); }
    QString seqFile() const { return directory() + "/seq.json"; }

    // Creates the missing folders first, since directory() lies several levels below the temporary
    // home. A failed ASSERT here only returns from this helper, so the calling test goes on.
    void writeSeqFile(const QByteArray& content) const
    {
        QDir().mkpath(directory());
        QFile file(seqFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QByteArray readSeqFile() const
    {
        QFile file(seqFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    // Puts the entry under the "quillane" key; with the default sample entry the accepted manifest
    // reports a latest build of 11.
    static Manifest manifest(qint64 seq, const json& entry = quillane::test::sampleEntry())
    {
        return Manifest(seq, std::make_shared<const json>(json{{"quillane", entry}}));
    }

    QTemporaryDir m_home;
};

} // namespace

TEST(UpdateDirectory, LiesUnderTheHomeDirectory)
{
    // Pins the whole path, so any change to the folder layout under the home directory fails here.
    EXPECT_EQ(updateDirFor("/Users/ann"), "/Users/ann/Library/Application Support/com.velmora.quillane/update");
}

TEST_F(SeqStoreTest, ReadsOnlyAnIntegerSeqAndOtherwiseZero)
{
    struct Case {
        QByteArray content;
        qint64 highest;
    };
    // Only a JSON object whose "seq" is a JSON integer counts, and negative integers are kept as
    // they are. Extra keys and whitespace are ignored. A string, a float even with an integral
    // value (9.0, 9e0), null, a missing key, a non-object top level, truncated text, empty text
    // and an invalid UTF-8 byte all read as 0.
    const Case cases[] = {
        {R"({"seq":9})", 9},
        {R"( { "seq" : 12 , "other": true } )", 12},
        {R"({"seq":-3})", -3},
        {R"({"seq":"9"})", 0},
        {R"({"seq":9.0})", 0},
        {R"({"seq":9e0})", 0},
        {R"({"seq":null})", 0},
        {R"({"other":9})", 0},
        {R"([9])", 0},
        {"9", 0},
        {R"({"seq":9)", 0},
        {"garbage", 0},
        {"", 0},
        {"{\"seq\":9,\"x\":\"\xff\"}", 0},
    };
    // Each pass overwrites the file with Truncate and builds a new SeqStore, so no case can see an
    // earlier case's number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        writeSeqFile(c.content);
        EXPECT_EQ(SeqStore(directory()).highest(), c.highest);
    }
}

TEST_F(SeqStoreTest, AMissingOrUnreadableFileReadsZero)
{
    EXPECT_EQ(SeqStore(directory()).highest(), 0);
    // seq.json becomes a directory, so opening it fails; that must read as 0 and must not throw.
    QDir().mkpath(seqFile()); // a folder where the file should be
    EXPECT_EQ(SeqStore(directory()).highest(), 0);
}

TEST_F(SeqStoreTest, AcceptWritesOnlyAHigherNumber)
{
    SeqStore store(directory());
    store.accept(9); // creates the missing folders
    EXPECT_EQ(readSeqFile(), R"({"seq":9})");
    EXPECT_EQ(store.highest(), 9);

    // Written by hand with spaces: a rewrite would show as compact text.
    writeSeqFile(R"({ "seq": 9 })");
    // An equal or lower number must leave the hand-written text untouched byte for byte; only 10
    // causes the compact rewrite.
    store.accept(9);
    store.accept(4);
    EXPECT_EQ(readSeqFile(), R"({ "seq": 9 })");

    store.accept(10);
    EXPECT_EQ(readSeqFile(), R"({"seq":10})");
    // The seq.json.tmp sibling must not remain after a successful write.
    EXPECT_FALSE(QFile::exists(seqFile() + ".tmp"));
}

TEST_F(SeqStoreTest, AcceptReplacesAStaleTemporaryFileAndAGarbageFile)
{
    writeSeqFile("garbage");
    // The leftover is longer than {"seq":1}, so a write that did not truncate it would keep
    // trailing bytes and fail the exact comparison below.
    QFile stale(seqFile() + ".tmp");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("left over from a crash, longer than the new content");
    stale.close();

    SeqStore store(directory());
    store.accept(1);
    EXPECT_EQ(readSeqFile(), R"({"seq":1})");
    EXPECT_FALSE(QFile::exists(seqFile() + ".tmp"));
}

TEST_F(SeqStoreTest, FileSystemFailuresPropagate)
{
    // A file where the update directory's parent should be.
    const QString blocked = m_home.path() + "/blocked";
    // A plain file named "blocked" means the store's folders cannot be created under it.
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SeqStore store(blocked + "/update");
    // The error must surface from accept as std::runtime_error, and highest() must still read 0
    // afterwards.
    EXPECT_THROW(store.accept(3), std::runtime_error);
    EXPECT_EQ(store.highest(), 0);

    // A folder where the temporary file should be: the old number stays.
    writeSeqFile(R"({"seq":2})");
    // A folder with a file inside takes the temporary file's place, so the write fails before
    // seq.json is touched, and the old 2 must survive.
    QDir().mkpath(seqFile() + ".tmp/inside");
    EXPECT_THROW(SeqStore(directory()).accept(3), std::runtime_error);
    EXPECT_EQ(readSeqFile(), R"({"seq":2})");
}

TEST_F(SeqStoreTest, AntiRollbackRefusesOlderAndKeepsEqualOrHigher)
{
    SeqStore store(directory());
    // Stored 8: manifest 7 throws with both numbers in the message, 8 returns its entry without
    // rewriting the file, and 9 rewrites it to 9.
    writeSeqFile(R"({"seq":8})");
    try {
        acceptManifest(manifest(7), store);
        ADD_FAILURE() << "an older manifest was accepted";
    } catch (const ManifestException& error) {
        EXPECT_EQ(error.message(), "The update manifest is older than one already seen (7 < 8); it was refused.");
    }
    EXPECT_EQ(readSeqFile(), R"({"seq":8})");

    const auto same = acceptManifest(manifest(8), store);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->latest.build, 11);
    EXPECT_EQ(readSeqFile(), R"({"seq":8})");

    EXPECT_TRUE(acceptManifest(manifest(9), store).has_value());
    EXPECT_EQ(readSeqFile(), R"({"seq":9})");
}

TEST_F(SeqStoreTest, AnEntryThatCannotBeReadStoresNothing)
{
    SeqStore store(directory());
    writeSeqFile(R"({"seq":8})");
    json broken = quillane::test::sampleEntry();
    // Without bundle_id the entry cannot be read, so acceptManifest throws and the stored 8 must
    // not move to 9.
    broken.erase("bundle_id");
    EXPECT_THROW(acceptManifest(manifest(9, broken), store), ManifestException);
    EXPECT_EQ(store.highest(), 8);

    // A manifest without this application still moves the sequence on.
    const Manifest others(10, std::make_shared<const json>(json::object()));
    EXPECT_FALSE(acceptManifest(others, store).has_value());
    EXPECT_EQ(store.highest(), 10);
}

TEST_F(SeqStoreTest, ALostFileAcceptsEverySignedManifestAgain)
{
    SeqStore store(directory());
    store.accept(50);
    // The same store object does not remember 50 once the file is gone: the floor drops to 0, and
    // 3 is accepted and becomes the new highest.
    QFile::remove(seqFile());
    EXPECT_TRUE(acceptManifest(manifest(3), store).has_value());
    EXPECT_EQ(store.highest(), 3);
}
