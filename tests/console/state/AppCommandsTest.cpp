/*
 * Checks the AppCommands registry, which maps each command to one handler together with the owner
 * pointer that bound it. `has` and `run` answer at once from the current binding. The `changed`
 * signal is held back until after the next frame. Each bind or unbind that alters the registry
 * notifies once, and one that removes nothing does not notify. A registry that is disposed or
 * deleted before that frame is never called back. The fixture uses the addresses of two int fields
 * as two distinct owner tokens, and the registry only compares them as pointers.
 */
#include "console/state/AppCommands.h"

#include "support/Wait.h"

#include <QPaintEvent>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace quillane;
using quillane::test::pumpEvents;
using quillane::test::waitUntil;

namespace {

// Two screens that bind commands on their own behalf.
struct Screens {
    // Only the address of each field is used; neither value is ever read.
    int screenA = 0;
    int screenB = 0;
};

class AppCommandsTest : public ::testing::Test {
protected:
    AppCommands commands;
    // Built together with the fixture, so the spy counts every `changed` emitted during a test,
    // including those queued by earlier steps.
    QSignalSpy changed{&commands, &Observable::changed};
    Screens screens;
    const void* const a = &screens.screenA;
    const void* const b = &screens.screenB;
};

TEST_F(AppCommandsTest, BindAndUnbindNotifyAfterTheFrameOncePerCall)
{
    commands.bind(Cmd::refresh, a, [] {});
    commands.bind(Cmd::search, a, [] {});
    EXPECT_TRUE(commands.has(Cmd::refresh));
    // The binding itself takes effect at once (`has` is already true), while the signal waits for
    // the frame.
    EXPECT_EQ(changed.count(), 0) << "listeners hear of it only after the frame";
    // Two binds in the same frame give two notifications; they are not merged into one.
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 2; }));

    commands.unbind(Cmd::refresh, a);
    EXPECT_FALSE(commands.has(Cmd::refresh));
    EXPECT_TRUE(commands.has(Cmd::search));
    // The unbind has taken effect, but its notification is still queued at this point.
    EXPECT_EQ(changed.count(), 2);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 3; }));
    // Extra event pumping after the third notification proves no further notification follows.
    pumpEvents();
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(AppCommandsTest, OnlyTheHolderCanUnbind)
{
    std::string ran;
    commands.bind(Cmd::refresh, a, [&] { ran += "A"; });
    // A second owner binding the same command takes it over, so `b` is now the holder of
    // `refresh`.
    commands.bind(Cmd::refresh, b, [&] { ran += "B"; }); // B's screen replaces A's handler
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 2; }));

    // `a` no longer holds `refresh`, so this unbind must leave B's handler in place rather than
    // remove it by command alone.
    commands.unbind(Cmd::refresh, a); // A leaves after B came
    commands.unbind(Cmd::save, b); // nothing bound for save
    EXPECT_TRUE(commands.has(Cmd::refresh));
    // `run` answers true only because a handler is bound, and only B's handler runs, giving "B".
    EXPECT_TRUE(commands.run(Cmd::refresh));
    EXPECT_EQ(ran, "B");
    pumpEvents();
    // Only the two binds notified; both unbinds removed nothing.
    EXPECT_EQ(changed.count(), 2) << "an unbind that removes nothing does not notify";
}

TEST_F(AppCommandsTest, RunWithoutAHandlerAnswersFalse)
{
    int runs = 0;
    commands.bind(Cmd::newItem, a, [&] { ++runs; });
    // Running an unbound command calls no handler, including the one bound to `newItem`, and
    // reports false.
    EXPECT_FALSE(commands.run(Cmd::save));
    EXPECT_FALSE(commands.has(Cmd::save));
    EXPECT_TRUE(commands.run(Cmd::newItem));
    EXPECT_EQ(runs, 1);
}

TEST_F(AppCommandsTest, AHandlerMayUnbindItselfWhileRunning)
{
    std::string seen;
    // The captured text lives in the handler that is removed while it runs.
    commands.bind(Cmd::save, a, [this, &seen, text = std::string(64, 'x')] {
        commands.unbind(Cmd::save, a);
        seen = text;
    });
    EXPECT_TRUE(commands.run(Cmd::save));
    EXPECT_EQ(seen, std::string(64, 'x'));
    EXPECT_FALSE(commands.has(Cmd::save));
}

TEST_F(AppCommandsTest, DisposalInTheSameFrameNotifiesNobody)
{
    int heard = 0;
    QObject::connect(&commands, &Observable::changed, [&] { ++heard; });
    commands.bind(Cmd::refresh, a, [] {});
    // Disposed in the same frame as the bind, before its queued notification has been delivered.
    commands.dispose();
    EXPECT_TRUE(commands.disposed());
    // Gives any notification still queued after disposal a chance to arrive.
    pumpEvents(50);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(changed.count(), 0);
}

TEST(AppCommandsLifetime, ADeletedRegistryIsNeverCalledBack)
{
    auto commands = std::make_unique<AppCommands>();
    const int owner = 0;
    commands->bind(Cmd::refresh, &owner, [] {});
    commands->unbind(Cmd::refresh, &owner);
    // Destroying the registry leaves the bind's and the unbind's notifications queued for after
    // the frame.
    commands.reset(); // two notifications still wait for the frame
    pumpEvents(50); // must not touch the deleted registry
    // The test passes as long as pumping events did not crash or touch freed memory.
    SUCCEED();
}

// Counts the frames it draws.
class FrameCounter : public QWidget {
public:
    int frames = 0;

protected:
    // Counts every paint so a test can tell whether a repaint happened before some other event.
    void paintEvent(QPaintEvent*) override { ++frames; }
};

TEST(AppCommandsFrame, ListenersHearOfABindingAfterTheRequestedRepaint)
{
    FrameCounter view;
    view.resize(40, 40);
    view.show();
    // Waits for the first paint so that later frame counts start from a shown, already painted
    // widget.
    ASSERT_TRUE(waitUntil([&] { return view.frames > 0; }));
    pumpEvents();

    AppCommands commands;
    int framesWhenNotified = -1;
    // Records the frame count seen at the moment of notification, or leaves -1 if no notification
    // has come yet.
    QObject::connect(&commands, &Observable::changed, [&] { framesWhenNotified = view.frames; });
    const int framesBefore = view.frames;
    // The repaint is requested before the bind, so both are pending in the same frame.
    view.update(); // the frame in which a screen binds its command
    const int owner = 0;
    commands.bind(Cmd::refresh, &owner, [] {});
    ASSERT_TRUE(waitUntil([&] { return framesWhenNotified >= 0; }));
    // For example, if framesBefore is 1, the repaint makes it 2, and the notification must then
    // see 2 rather than 1.
    EXPECT_GT(framesWhenNotified, framesBefore) << "the notification overtook the repaint";
}

} // namespace
