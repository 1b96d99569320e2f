// The state file: a restarted server goes on where the last one stopped
// (catalogue, accounts, sessions, audit trail), --fresh starts again from
// the starting data, and nothing secret is kept in the clear.

#include "devserver/ServerFixture.h"
#include "support/Wait.h"
#include "tools/devserver/StateFile.h"

#include <QFile>
#include <QTemporaryDir>

namespace quillane::devserver::test {
namespace {

constexpr const char* edited = "ch-00020";

class PersistenceTest : public ServerTest {
protected:
    PersistenceTest()
    {
        // The fixture points the server at a state file inside its own temporary directory before
        // any test body runs. All members, dir included, are already constructed when the
        // constructor body calls path().
        restart([this](DevServer::Config& config) { config.stateFile = path(); });
    }

    // Built from dir on every call, so it names the same file across every restart of one test.
    std::string path() const { return dir.filePath("state.json").toStdString(); }

    // Reads the raw bytes of the state file. If the file cannot be opened, the failure is recorded
    // and an empty array is returned.
    QByteArray fileText() const
    {
        QFile file(QString::fromStdString(path()));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Carlo renames the edited channel; yields the name given.
    std::string rename(const std::string& token, const std::string& shortName)
    {
        // Reads the channel first so the update carries its current version and profile. Only the
        // short name differs, so the version check is the only thing that can refuse it.
        const cv1::Channel c = channel(token, edited);
        cv1::UpdateChannelProfileRequest update;
        update.set_id(c.id());
        update.set_expected_version(c.version());
        *update.mutable_profile() = c.profile();
        update.mutable_profile()->set_short_name(shortName);
        cv1::Channel saved;
        // A refused update is recorded as a failure, but the name is still returned, so callers
        // see no difference.
        EXPECT_TRUE(catalog->UpdateChannelProfile(context(token).get(), update, &saved).ok());
        return shortName;
    }

    // Only the status is of use: OK while the server still knows the token's session, an error
    // once it does not.
    grpc::Status whoAmI(const std::string& token)
    {
        cv1::WhoAmIResponse me;
        return auth->WhoAmI(context(token).get(), {}, &me);
    }

    QTemporaryDir dir;
};

// Changes a channel, keeps a session open and changes a password, then restarts on the same file
// and checks that all three came back.
TEST_F(PersistenceTest, ARestartedServerGoesOnWhereTheLastOneStopped)
{
    const std::string carlo = login("carlo");
    // Kept only to make the failure message show what the name was before the rename.
    const std::string seededName = channel(carlo, edited).profile().short_name();
    rename(carlo, "Kept");
    const std::string olivia = login("olivia");
    cv1::ChangePasswordRequest change;
    change.set_old_password("olivia-dev-pass");
    change.set_new_password("a-new-password-for-olivia");
    cv1::ChangePasswordResponse changed;
    ASSERT_TRUE(auth->ChangePassword(context(olivia).get(), change, &changed).ok());

    // An empty config change, so the new server reads the file the last one wrote.
    restart([](DevServer::Config&) {});

    EXPECT_TRUE(whoAmI(carlo).ok()) << "the session is restored";
    EXPECT_EQ(channel(carlo, edited).profile().short_name(), "Kept") << "was " << seededName;
    cv1::ListAuditRequest history;
    history.set_object_id(edited);
    cv1::ListAuditResponse entries;
    ASSERT_TRUE(audit->ListAudit(context(carlo).get(), history, &entries).ok());
    // The checks below assume the list starts with the most recent entry for the object, here
    // carlo's rename.
    ASSERT_GT(entries.entries_size(), 0);
    EXPECT_EQ(entries.entries(0).user(), "carlo");
    EXPECT_NE(entries.entries(0).after_json().find("Kept"), std::string::npos);

    // The old password must now fail, which shows that the changed password was reloaded rather
    // than the one from the seed.
    EXPECT_EQ(tryLogin("olivia", "olivia-dev-pass", "").error_code(), Code::UNAUTHENTICATED);
    EXPECT_TRUE(tryLogin("olivia", "a-new-password-for-olivia", "").ok());
    EXPECT_FALSE(login("sofia").empty()) << "the second factor still checks";

    // A change after the restart numbers its audit entry after the others.
    rename(carlo, "Kept again");
    // The history request is reused. The entry for "Kept again" must take a higher seq than the
    // restored one, so the counter goes on from the saved state and does not start over.
    cv1::ListAuditResponse later;
    ASSERT_TRUE(audit->ListAudit(context(carlo).get(), history, &later).ok());
    EXPECT_GT(later.entries(0).seq(), entries.entries(0).seq());
}

TEST_F(PersistenceTest, TheFileKeepsNoTokenOrPasswordAndOnlyItsOwnerReadsIt)
{
    const std::string carlo = login("carlo");
    // Restarting after the login puts a file holding carlo's session on disk before its bytes are
    // searched.
    restart([](DevServer::Config&) {});
    const QByteArray text = fileText();
    ASSERT_FALSE(text.isEmpty());
    // The token string itself must not appear anywhere in the file.
    EXPECT_FALSE(text.contains(QByteArray::fromStdString(carlo))) << "sessions are kept by digest";
    for (const SeededAccount& account : seededAccounts())
        EXPECT_FALSE(text.contains(QByteArray::fromStdString(account.password))) << account.username;
    // Any read or write bit for group or others fails the check; the owner's own bits are not
    // looked at.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_FALSE(QFile::permissions(QString::fromStdString(path())) & others);
}

TEST_F(PersistenceTest, ChangesAreSavedWhileTheServerRuns)
{
    // A 20 ms interval lets the periodic save happen well within waitUntil's polling, with no stop
    // or restart needed.
    restart([](DevServer::Config& config) { config.saveInterval = 20ms; });
    rename(login("carlo"), "Saved early");
    EXPECT_TRUE(quillane::test::waitUntil([&] {
        // Reads the file from outside while the server is still running. The check passes once a
        // save holding the new name has landed.
        const std::optional<State> saved = loadState(path());
        return saved && saved->live.channels.at(edited).profile().short_name() == "Saved early";
    }));
}

TEST_F(PersistenceTest, FreshStartsFromTheSeedAndReplacesTheSavedState)
{
    const std::string carlo = login("carlo");
    const std::string seededName = channel(carlo, edited).profile().short_name();
    rename(carlo, "Gone");

    // startFresh ignores the saved file, so carlo's old token is unknown and the channel shows its
    // seeded name again.
    restart([](DevServer::Config& config) { config.startFresh = true; });
    EXPECT_EQ(whoAmI(carlo).error_code(), Code::UNAUTHENTICATED);
    const std::string again = login("carlo");
    EXPECT_EQ(channel(again, edited).profile().short_name(), seededName);

    // A plain restart still shows the seeded name rather than "Gone". This proves the fresh run
    // overwrote the file instead of leaving the old state in it.
    restart([](DevServer::Config& config) { config.startFresh = false; });
    EXPECT_EQ(channel(again, edited).profile().short_name(), seededName) << "the fresh state was saved";
}

TEST_F(PersistenceTest, AnUnreadableStateIsRefusedAndKept)
{
    // The server is stopped first so that none of its own saves can overwrite the bytes written
    // next.
    server->stop();
    // Parses as JSON, but live holds a number where the state keeps its channels, so loading must
    // fail.
    const QByteArray garbage = "{\"format\": 1, \"live\": 7}";
    {
        QFile file(QString::fromStdString(path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    // Starting must throw a runtime_error whose message points the user to --fresh. Reaching the
    // next line means the server started anyway.
    try {
        restart([](DevServer::Config&) {});
        ADD_FAILURE() << "started on an unreadable state";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("--fresh"), std::string::npos) << error.what();
    }
    // The refused file is left byte for byte as it was, so nothing is lost before the user
    // chooses.
    EXPECT_EQ(fileText(), garbage);
}

} // namespace
} // namespace quillane::devserver::test
