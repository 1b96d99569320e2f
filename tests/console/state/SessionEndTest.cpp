// The three ends of a session (signing out, a call refused with 16, the
// change stream failing with 16) and what each leaves behind.

#include "console/state/SessionFixtures.h"

namespace quillane {
namespace {

using test::FakeConsoleApi;
using test::IdentityAnswer;
using test::waitUntil;

class SessionEndTest : public test::SessionControllerFixture {
protected:
    // Signs in through the identity service, or the console's own sign-in.
    FakeConsoleApi& open(bool viaIdentity)
    {
        answerIdentity(viaIdentity ? IdentityAnswer::accepted()
                                   : IdentityAnswer::refusedWith(grpc::StatusCode::UNAVAILABLE));
        signIn();
        EXPECT_TRUE(controller->signedIn());
        return session();
    }
    bool endedWithNotice() const
    {
        return !controller->signedIn() && controller->notice() == QString(SessionController::sessionEndedText);
    }
    // Waits until the closing has run through to the disposal of the workspace.
    bool settledAfterEnd(const FakeConsoleApi& api)
    {
        return waitUntil([&] { return !controller->signedIn() && disposed(api); });
    }
};

TEST_F(SessionEndTest, SignOutLogsOutAtTheIssuer)
{
    for (const bool viaIdentity : {true, false}) {
        SCOPED_TRACE(viaIdentity ? "identity session" : "console session");
        identity->logouts.clear();
        FakeConsoleApi& api = open(viaIdentity);

        test::await(controller->signOut());

        if (viaIdentity) {
            ASSERT_EQ(identity->logouts.size(), 1u);
            EXPECT_TRUE(identity->logouts[0] == identityToken);
            EXPECT_EQ(api.count("logout"), 0);
        } else {
            EXPECT_TRUE(identity->logouts.empty());
            ASSERT_EQ(api.count("logout"), 1);
            EXPECT_TRUE(api.last("logout").token() == consoleToken);
        }
        EXPECT_FALSE(controller->signedIn());
        EXPECT_FALSE(controller->viaIdentity());
        EXPECT_EQ(controller->notice(), std::nullopt);
        EXPECT_TRUE(settledAfterEnd(api));
        // The keychain answers on later turns, the removal after any write.
        EXPECT_TRUE(waitUntil([&] { return !saved(); })) << "no session is left saved";
        EXPECT_FALSE(controller->permissions().manageUsers());
        EXPECT_EQ(controller->username(), "ana") << "kept for the sign-in screen";
    }
}

TEST_F(SessionEndTest, SignOutIgnoresFailures)
{
    const struct {
        const char* name;
        bool viaIdentity;
        std::optional<ApiError> consoleFailure;
    } cases[] = {
        {"identity service down", true, std::nullopt},
        {"console unreachable", false, ApiError(grpc::StatusCode::UNAVAILABLE, "Cannot reach the server (down).")},
        // The logout call itself ends the session first; whoever signs out
        // still never sees the session-ended banner.
        {"console token already expired", false, ApiError(grpc::StatusCode::UNAUTHENTICATED, "expired")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsoleApi& api = open(c.viaIdentity);
        identity->logoutFails = c.viaIdentity;
        if (c.consoleFailure)
            replies.fail("logout", *c.consoleFailure);

        EXPECT_NO_THROW(test::await(controller->signOut()));

        EXPECT_FALSE(controller->signedIn());
        EXPECT_EQ(controller->notice(), std::nullopt);
        EXPECT_TRUE(settledAfterEnd(api));
        // The keychain answers on later turns, the removal after any write.
        EXPECT_TRUE(waitUntil([&] { return !saved(); })) << "no session is left saved";
        EXPECT_EQ(api.count("logout"), c.viaIdentity ? 0 : 1);
        replies.stopFailing("logout");
    }
}

TEST_F(SessionEndTest, CallRefusedWith16EndsTheSessionWithNotice)
{
    FakeConsoleApi& api = open(false);
    replies.fail("listBundles", ApiError(grpc::StatusCode::UNAUTHENTICATED, "session expired"));

    test::await(controller->workspace()->catalog().reloadObjectType("bundle"));

    EXPECT_TRUE(endedWithNotice());
    EXPECT_TRUE(settledAfterEnd(api));
    EXPECT_EQ(saved(), std::nullopt);
    EXPECT_EQ(keychain.removes, 1);
}

TEST_F(SessionEndTest, StreamFailingWith16EndsTheSessionWithNotice)
{
    FakeConsoleApi& api = open(true);
    api.watches().back()->push(cv1::CHANGE_EVENT_KIND_READY);
    api.watches().back()->finish(ApiError(grpc::StatusCode::UNAUTHENTICATED, "session expired"));

    ASSERT_TRUE(settledAfterEnd(api));
    EXPECT_TRUE(endedWithNotice());
    EXPECT_EQ(saved(), std::nullopt);
    EXPECT_TRUE(identity->logouts.empty()) << "an expired session is not logged out";
}

// Several calls refused at the same moment (and the stream with them) end
// the session once.
TEST_F(SessionEndTest, ManyRefusalsAtOnceEndTheSessionOnce)
{
    replies.hold("listChannels");
    replies.hold("listBundles");
    replies.hold("listPackages");
    FakeConsoleApi& api = open(false);
    api.watches().back()->push(cv1::CHANGE_EVENT_KIND_READY);
    ASSERT_EQ(api.pending().size(), 3u);
    int ended = 0;
    QObject::connect(controller.get(), &SessionController::changed, [&] {
        if (!controller->signedIn() && controller->notice())
            ++ended;
    });

    for (test::FakeCall* call : api.pending())
        call->fail(grpc::StatusCode::UNAUTHENTICATED, "session expired");
    api.watches().back()->finish(ApiError(grpc::StatusCode::UNAUTHENTICATED, "session expired"));

    ASSERT_TRUE(settledAfterEnd(api));
    test::pumpEvents(20);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(keychain.removes, 1);
    EXPECT_TRUE(endedWithNotice());
}

// A refusal that arrives late on the client of a session that already ended
// must not end the session that is open now.
TEST_F(SessionEndTest, LateRefusalOfAnEndedSessionLeavesTheNewOneAlone)
{
    replies.hold("listUsers");
    FakeConsoleApi& first = open(false);
    auto reload = controller->workspace()->users().reload();
    ASSERT_EQ(first.pending().size(), 1u);
    test::await(controller->signOut());
    ASSERT_TRUE(settledAfterEnd(first));

    FakeConsoleApi& second = open(false);
    ASSERT_NE(&first, &second);
    first.next("listUsers").fail(grpc::StatusCode::UNAUTHENTICATED, "session expired");
    test::pumpEvents(20);

    EXPECT_TRUE(controller->signedIn());
    EXPECT_EQ(controller->notice(), std::nullopt);
    EXPECT_FALSE(second.isClosed());
    EXPECT_EQ(saved(), (SavedSession{"ana", consoleToken, false}));
}

// A refusal of the token while a sign-in still waits for the console is the
// attempt's own failure, not the end of a session.
TEST_F(SessionEndTest, RefusalDuringSignInIsNoSessionEnd)
{
    answerIdentity(IdentityAnswer::accepted());
    replies.fail("whoAmI", ApiError(grpc::StatusCode::UNAUTHENTICATED, "token not accepted"));
    const ApiError error = signInFailure();
    EXPECT_EQ(error.code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(controller->notice(), std::nullopt);
    EXPECT_EQ(keychain.removes, 0);
}

} // namespace
} // namespace quillane
