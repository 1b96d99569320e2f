// The saved session: its stored form, what counts as no saved session, and a
// secure store that refuses.

#include "console/state/SavedSession.h"
#include "support/MemoryKeychain.h"
#include "support/SessionPrinting.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

using test::MemoryKeychain;

// Each test runs once with a keychain that answers at once and once with one that answers on a
// later turn of the event loop. The helpers await the store's tasks, so each step finishes before
// the next one starts.
class SavedSessionTest : public ::testing::TestWithParam<bool> {
protected:
    SavedSessionTest() { keychain.answerAtOnce = GetParam(); }

    std::optional<SavedSession> read() { return test::await(store.read()); }
    void write(const SavedSession& session) { test::await(store.write(session)); }
    void clear() { test::await(store.clear()); }
    // Writes raw text under the store's key, bypassing write(), so that read() has to decode it.
    void storeText(const QString& text) { keychain.items.insert(KeychainSessionStore::key, text); }

    MemoryKeychain keychain;
    // The keychain is declared first, so it is built before the store and destroyed after it.
    KeychainSessionStore store{std::make_shared<SecureStore>(&keychain)};
};

// Every case runs with a keychain that answers at once and one that answers
// on a later turn of the event loop.
INSTANTIATE_TEST_SUITE_P(Answering, SavedSessionTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AtOnce" : "Later";
                         });

TEST_P(SavedSessionTest, StoredFormHasTheThreeMembersInOrder)
{
    write({"ana", "tok-1", true});
    // A second write replaces the first under the same key instead of adding an item.
    EXPECT_EQ(keychain.items.value("session.v1"), R"({"username":"ana","token":"tok-1","identity":true})");
    write({"bo", "tok-2", false});
    EXPECT_EQ(keychain.items.size(), 1);
    EXPECT_EQ(read(), (SavedSession{"bo", "tok-2", false}));
}

TEST_P(SavedSessionTest, ReadsWhatItWrote)
{
    // A name beyond ASCII and a token full of punctuation both come back unchanged.
    const SavedSession session{"Ana María", "eyJhbGciOi.J9-_~+/=", true};
    write(session);
    EXPECT_EQ(read(), session);
}

struct StoredCase {
    const char* name;
    const char* text;
    // Expected: none, or this session.
    std::optional<SavedSession> expected;
};

// identity is true only for a JSON true and false for anything else, including missing. Member
// order and extra members do not matter. The record counts as none unless both username and token
// are strings, the token is not empty, and it holds no line break, control character or character
// beyond ASCII.
TEST_P(SavedSessionTest, DecodesOnlyUsableRecords)
{
    const StoredCase cases[] = {
        {"identity missing", R"({"username":"ana","token":"t"})", SavedSession{"ana", "t", false}},
        {"identity false", R"({"username":"ana","token":"t","identity":false})", SavedSession{"ana", "t", false}},
        {"identity as text", R"({"username":"ana","token":"t","identity":"true"})", SavedSession{"ana", "t", false}},
        {"identity as number", R"({"username":"ana","token":"t","identity":1})", SavedSession{"ana", "t", false}},
        {"members in another order", R"({"identity":true,"token":"t","username":"ana"})",
         SavedSession{"ana", "t", true}},
        {"extra members", R"({"username":"ana","token":"t","identity":true,"v":2})", SavedSession{"ana", "t", true}},
        {"token is a number", R"({"username":"ana","token":42,"identity":true})", std::nullopt},
        {"token missing", R"({"username":"ana","identity":true})", std::nullopt},
        {"username missing", R"({"token":"t"})", std::nullopt},
        {"username null", R"({"username":null,"token":"t"})", std::nullopt},
        {"array", R"(["ana","t",true])", std::nullopt},
        {"plain text", "ana:t", std::nullopt},
        {"truncated", R"({"username":"ana","tok)", std::nullopt},
        {"empty", "", std::nullopt},
        {"token with a line break", R"({"username":"ana","token":"t\r\nx-evil: 1"})", std::nullopt},
        {"token with a control character", R"({"username":"ana","token":"t\u0007"})", std::nullopt},
        {"token beyond ASCII", R"({"username":"ana","token":"tök"})", std::nullopt},
        {"empty token", R"({"username":"ana","token":""})", std::nullopt},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the one before under the same key.
        storeText(QString::fromUtf8(c.text));
        EXPECT_EQ(read(), c.expected);
    }
}

// A refused read counts as no session, and a refused write or removal ends without an exception.
TEST_P(SavedSessionTest, RefusingKeychainCountsAsNoneAndRaisesNothing)
{
    write({"ana", "tok-1", false});
    keychain.failReads = true;
    keychain.failWrites = true;
    keychain.failRemoves = true;

    EXPECT_EQ(read(), std::nullopt);
    EXPECT_NO_THROW(write({"bo", "tok-2", false}));
    EXPECT_NO_THROW(clear());

    // With reads allowed again, the first session is still there, because the refused write and
    // removal changed nothing.
    keychain.failReads = false;
    EXPECT_EQ(read(), (SavedSession{"ana", "tok-1", false})) << "the refused write and delete changed nothing";
}

TEST_P(SavedSessionTest, ClearDeletesAndToleratesNothingToDelete)
{
    write({"ana", "tok-1", false});
    clear();
    EXPECT_TRUE(keychain.items.isEmpty());
    EXPECT_EQ(read(), std::nullopt);
    // Clearing when nothing is stored also completes without an exception.
    EXPECT_NO_THROW(clear());
}

// A keychain may answer its requests in any order; the store asks for the
// next only once the one before has been answered, refused or not, so the
// last request made is the one that counts.
TEST(SavedSessionOrder, RequestsRunOneAfterAnotherInTheOrderTheyWereMade)
{
    MemoryKeychain keychain;
    // Held requests wait until answerHeld() answers the oldest one, so the test can see which
    // request the store has made so far.
    keychain.holdAnswers = true;
    KeychainSessionStore store(std::make_shared<SecureStore>(&keychain));

    auto first = store.write({"ana", "tok-1", false});
    auto removed = store.clear();
    auto second = store.write({"bo", "tok-2", false});
    auto read = store.read();

    keychain.failWrites = true; // the first write is refused
    // Each turn finds exactly one held request, of the kind expected next. failWrites is cleared
    // after the first answer, so only the first write is refused and the read returns bo's
    // session.
    for (const QString kind : {"write", "remove", "write", "read"}) {
        SCOPED_TRACE(kind.toStdString());
        EXPECT_EQ(keychain.heldKinds(), std::vector<QString>{kind});
        ASSERT_TRUE(keychain.answerHeld());
        keychain.failWrites = false;
    }
    EXPECT_EQ(test::await(std::move(read)), (SavedSession{"bo", "tok-2", false}));
    EXPECT_NO_THROW(test::await(std::move(first)));
    EXPECT_NO_THROW(test::await(std::move(removed)));
    EXPECT_NO_THROW(test::await(std::move(second)));
}

TEST(SavedSessionWithoutKeychain, EveryOperationCompletesQuietly)
{
    // With no keychain at all, reads give none and writes and clears still complete.
    KeychainSessionStore store(std::make_shared<SecureStore>(nullptr));
    EXPECT_EQ(test::await(store.read()), std::nullopt);
    EXPECT_NO_THROW(test::await(store.write({"ana", "tok", false})));
    EXPECT_NO_THROW(test::await(store.clear()));
}

} // namespace
} // namespace quillane
