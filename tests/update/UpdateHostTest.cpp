// The update overlay around a stand-in console: which layers and controls
// show in each state of the updater, that a mandatory update keeps pointer
// and keyboard input away from the console, and the menu items.

#include "UpdaterFixture.h"

#include "core/Appearance.h"
#include "support/Wait.h"
#include "update/UpdateException.h"
#include "update/UpdateHost.h"
#include "update/UpdateMenuItems.h"
#include "update/UpdatePalette.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace quillane;
using namespace quillane::test;

namespace {

// Object names of every overlay widget the tests look for; shownIds checks only these, so the
// console's own widgets never count.
const QStringList overlayIds{"update-card", "update-title", "update-location", "update-info", "update-error",
                             "update-later", "update-now", "update-ok", "update-required", "update-reason",
                             "update-retry", "update-quit"};

// A window with a native-menu-bar action, around a console with a button,
// a text field and a shortcut of its own.
struct ConsoleWindow {
    QMainWindow window;
    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;
    QAction* menuAction = nullptr;
    UpdateHost* host = nullptr;
    // Counters raised by the console's button, its shortcut and the window action; they show
    // whether an input reached its target.
    int buttonClicks = 0;
    int consoleShortcuts = 0;
    int menuActions = 0;

    // Builds the window, puts the console inside an UpdateHost as the central widget, then shows
    // the window and waits until it is active. The click and key helpers send their events to the
    // window handle, so the window must have focus.
    explicit ConsoleWindow(Updater* updater)
    {
        auto* console = new QWidget;
        console->setObjectName("console");
        button = new QPushButton("Save", console);
        button->setObjectName("console-button");
        field = new QLineEdit(console);
        field->setObjectName("console-field");
        auto* layout = new QVBoxLayout(console);
        layout->addWidget(button);
        layout->addWidget(field);
        layout->addStretch();
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
        // A shortcut owned by the console; the mandatory test expects it not to fire while the
        // console is blocked.
        auto* shortcut = new QShortcut(QKeySequence("Ctrl+S"), console);
        QObject::connect(shortcut, &QShortcut::activated, [this] { ++consoleShortcuts; });

        // The action belongs to the window, outside the host, so the blocking overlay must not
        // swallow Ctrl+K.
        menuAction = new QAction("Menu item", &window);
        menuAction->setShortcut(QKeySequence("Ctrl+K"));
        window.addAction(menuAction);
        QObject::connect(menuAction, &QAction::triggered, [this] { ++menuActions; });

        // The console becomes the host's content; with a null updater the host shows no overlay.
        host = new UpdateHost(console, nullptr, updater);
        window.setCentralWidget(host);
        window.resize(1000, 700);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The overlay controls that can be seen, by identifier.
    std::set<QString> shownIds() const
    {
        std::set<QString> ids;
        for (const QString& id : overlayIds) {
            // Visibility is judged against the window, so a control under a hidden ancestor counts
            // as hidden. Several widgets may share an id, and any visible one counts.
            for (QWidget* w : host->findChildren<QWidget*>(id)) {
                if (w->isVisibleTo(&window))
                    ids.insert(id);
            }
        }
        return ids;
    }
    QWidget* shown(const QString& id) const
    {
        for (QWidget* w : host->findChildren<QWidget*>(id)) {
            if (w->isVisibleTo(&window))
                return w;
        }
        return nullptr;
    }
    QStringList shownTexts() const
    {
        // Collects every visible, non-empty label under the host, so a case can check texts
        // without knowing which widget holds them.
        QStringList texts;
        for (QLabel* label : host->findChildren<QLabel*>()) {
            if (label->isVisibleTo(&window) && !label->text().isEmpty())
                texts << label->text();
        }
        return texts;
    }

    // A click and keys through the window, as the user would give them.
    void clickAt(QWidget* target)
    {
        // The click goes to the window at the target's centre in window coordinates, so it passes
        // through whatever the host lays on top instead of reaching the target directly.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, target->mapTo(&window, target->rect().center()));
    }
    void press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(window.windowHandle(), Qt::Key(key), modifiers);
    }
    void type(const QString& text)
    {
        // Each character goes to the window as a key click and reaches whichever widget holds
        // focus; toLatin1 limits this to Latin-1 text.
        for (QChar c : text)
            QTest::keyClick(window.windowHandle(), c.toLatin1());
    }
};

class UpdateHostTest : public UpdaterFixture {
protected:
    // The appearance override is global; clearing it after each test keeps a forced light or dark
    // palette from reaching the next test.
    void TearDown() override { UpdatePalette::setAppearanceOverride(std::nullopt); }
};

// A fetch failure whose text the error cases expect to see shown.
std::exception_ptr unreachable()
{
    return std::make_exception_ptr(UpdateException("Cannot reach the update store (Connection refused)."));
}

} // namespace

TEST_F(UpdateHostTest, ShowsTheLayersThatTheStateCallsFor)
{
    struct Case {
        const char* name;
        std::function<void(UpdateHostTest&)> reach; // brings the updater into the state
        std::set<QString> ids;
        // Checked only when set: whether the visible Update Now button is enabled.
        std::optional<bool> updateNowEnabled;
        QStringList texts; // among the texts shown
    };
    // The info text for build 10 after a user check finds nothing newer.
    const QString up = "Quillane is up to date (Version 1.0.0 Beta (10)).";
    const QString mandatoryWithRelease = R"({"minimum": {"build": 12, "reason": "Build 10 is retired."}})";
    const Case cases[] = {
        {"nothing known", [](UpdateHostTest& t) { t.make(); }, {}, {}, {}},
        {"an offer",
         [](UpdateHostTest& t) { t.makeWithLatest(11); },
         {"update-card", "update-title", "update-later", "update-now"}, true,
         {"Quillane 1.0.1 is available", "Fixes."}},
        {"an offer put off", [](UpdateHostTest& t) { t.makeWithLatest(11).later(); }, {}, {}, {}},
        {"an error after Later, without the offer",
         [](UpdateHostTest& t) {
             // Later hides the offer, so the card after the failed check shows the error without
             // the offer.
             Updater& u = t.makeWithLatest(11);
             u.later();
             t.store.failAlways(unreachable());
             u.checkNow();
         },
         {"update-card", "update-error", "update-ok"}, {}, {"Cannot reach the update store (Connection refused)."}},
        {"up to date",
         [](UpdateHostTest& t) {
             // A manifest at build 10 offers nothing newer, so the user check reports that the app
             // is up to date.
             t.store.answerAlways(signedManifest(t.signer, 10));
             t.make().checkNow();
         },
         {"update-card", "update-info", "update-ok"}, {}, {up}},
        {"a failed silent check",
         [](UpdateHostTest& t) {
             // A launch check is silent: its failure shows nothing, unlike the error card after
             // checkNow.
             t.store.failAlways(unreachable());
             t.make().checkAtLaunch();
         },
         {}, {}, {}},
        {"a user check running",
         [](UpdateHostTest& t) {
             // With fetches held, the user check is still running when the window is built, and
             // nothing shows yet.
             t.store.holdFetches();
             t.make().checkNow();
         },
         {}, {}, {}},
        {"a download at 41.6 %",
         [](UpdateHostTest& t) {
             // The held download reports progress, and the case expects 41.6 % to be shown rounded
             // to 42%.
             t.installer.reportDuringDownload({426});
             t.installer.holdAt("download");
             t.makeWithLatest(11).installNow();
         },
         {"update-card", "update-title"}, {}, {"Downloading… 42%"}},
        {"an offer with a location problem",
         [](UpdateHostTest& t) {
             t.store.answerAlways(signedManifest(t.signer, 11));
             UpdaterSetup s = t.setup();
             // A path outside an app bundle keeps the offer but adds the location notice and
             // disables Update Now.
             s.executablePath = "/opt/quillane/bin/Quillane";
             t.make(s).checkAtLaunch();
         },
         {"update-card", "update-title", "update-location", "update-later", "update-now"}, false,
         {"This copy of Quillane is not running from an app bundle, so it cannot update itself."}},
        {"mandatory, looking for the release",
         [](UpdateHostTest& t) {
             t.store.answerAlways(signedManifest(t.signer, 10));
             // A server refusal makes the update mandatory before a release is known. The fetch
             // finds only build 10, so Update Now stays disabled while the screen is still
             // looking.
             t.make().noteSignals(refusal("Please update."));
         },
         {"update-required", "update-reason", "update-now", "update-retry", "update-quit"}, false,
         {"Update required", "Quillane Version 1.0.0 Beta (10) can no longer be used.", "Please update.",
          "Looking for the new version…"}},
        {"mandatory, the release not found",
         [](UpdateHostTest& t) {
             // The same signal with a failed fetch: the blocking screen adds the error and keeps
             // Try Again.
             t.store.failAlways(unreachable());
             t.make().noteSignals(refusal("Please update."));
         },
         {"update-required", "update-reason", "update-error", "update-now", "update-retry", "update-quit"}, false,
         {"The new version is not available from the update store yet.",
          "Cannot reach the update store (Connection refused)."}},
        {"mandatory with a release",
         [mandatoryWithRelease](UpdateHostTest& t) {
             // Manifest minimum 12 with latest 11 makes the update mandatory with a release, so
             // Update Now is enabled and no Try Again shows.
             t.store.answerAlways(signedManifest(t.signer, 11, 5, nlohmann::json::parse(mandatoryWithRelease.toStdString())));
             t.make().checkAtLaunch();
         },
         {"update-required", "update-reason", "update-now", "update-quit"}, true,
         {"Build 10 is retired.", "Quillane 1.0.1", "Fixes."}},
    };
    // Each case brings the updater into its state before the window exists, so the host must
    // render the current state as soon as it is built.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh fakes for each case, so no held fetch or canned answer carries over.
        store = FakeUpdateStore();
        installer = FakeInstaller();
        c.reach(*this);
        ConsoleWindow console(updater.get());
        EXPECT_EQ(console.shownIds(), c.ids);
        if (c.updateNowEnabled) {
            EXPECT_EQ(console.shown("update-now")->isEnabled(), *c.updateNowEnabled);
        }
        const QStringList shown = console.shownTexts();
        for (const QString& text : c.texts)
            EXPECT_TRUE(shown.contains(text)) << text.toStdString() << " in " << shown.join(" | ").toStdString();
        // Releases any held download so the next case does not start with it blocked.
        installer.release();
    }
}

TEST_F(UpdateHostTest, FollowsTheUpdaterAsItChanges)
{
    Updater& u = makeWithLatest(11);
    ConsoleWindow console(&u);
    ASSERT_TRUE(console.shown("update-later"));
    // Clicks go through the window, so this checks that the card's buttons act on the updater and
    // that the host follows its notifications.
    console.clickAt(console.shown("update-later"));
    EXPECT_TRUE(u.laterChosen());
    EXPECT_EQ(console.shownIds(), std::set<QString>{}) << "Later hides the card";

    // A manifest at build 10 makes the next check report up to date; OK clears that info and hides
    // the card.
    store.answerAlways(signedManifest(signer, 10, 6));
    u.checkNow();
    ASSERT_EQ(console.shownIds(), (std::set<QString>{"update-card", "update-info", "update-ok"}));
    console.clickAt(console.shown("update-ok"));
    EXPECT_EQ(u.info(), std::nullopt);
    EXPECT_EQ(console.shownIds(), std::set<QString>{});
}

TEST_F(UpdateHostTest, UpdateNowOnTheCardStartsTheInstallation)
{
    // The held download keeps the installation running, so the card can be checked in the middle
    // of it.
    installer.holdAt("download");
    Updater& u = makeWithLatest(11);
    ConsoleWindow console(&u);
    console.clickAt(console.shown("update-now"));
    EXPECT_EQ(installer.calls(), QStringList{"download 11"});
    EXPECT_EQ(console.shown("update-now"), nullptr) << "no buttons while it runs";
    installer.release();
}

TEST_F(UpdateHostTest, WhileMandatoryTheConsoleGetsNoInputButTheMenuBarDoes)
{
    store.answerAlways(signedManifest(signer, 11));
    Updater& u = make();
    u.checkAtLaunch();
    ConsoleWindow console(&u);

    // Before the block, typing and clicks reach the console normally.
    console.field->setFocus();
    console.type("ab");
    console.clickAt(console.button);
    ASSERT_EQ(console.field->text(), "ab");
    ASSERT_EQ(console.buttonClicks, 1);

    // After minimum(11) the host must take focus away from the console and swallow typing, clicks,
    // the console's shortcut and Tab moves into it. The window action and Quit must still work.
    u.noteSignals(minimum(11));
    ASSERT_TRUE(console.shown("update-required"));
    EXPECT_FALSE(console.field->hasFocus());
    console.type("cd");
    console.clickAt(console.button);
    console.press(Qt::Key_S, Qt::ControlModifier);
    // Repeated Tab presses must never move focus back into the console.
    for (int i = 0; i < 6; ++i) {
        console.press(Qt::Key_Tab);
        EXPECT_FALSE(console.host->child()->isAncestorOf(QApplication::focusWidget())) << "tab " << i;
    }
    EXPECT_EQ(console.field->text(), "ab");
    EXPECT_EQ(console.buttonClicks, 1);
    EXPECT_EQ(console.consoleShortcuts, 0);

    console.press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(console.menuActions, 1) << "the menu bar stays usable";
    console.clickAt(console.shown("update-quit"));
    EXPECT_EQ(quits, 1);

    // A lower minimum lifts the block: the console works again.
    u.noteSignals(minimum(10));
    EXPECT_FALSE(console.shown("update-required"));
    console.clickAt(console.button);
    EXPECT_EQ(console.buttonClicks, 2);
    // Focus must be set again, because the block moved it away.
    console.field->setFocus();
    console.type("e");
    EXPECT_EQ(console.field->text(), "abe");
}

TEST_F(UpdateHostTest, TryAgainChecksAgainFromTheBlockingScreen)
{
    // The refusal triggers one fetch, which fails. Try Again must fetch again and, once a release
    // is found, replace the retry button with an enabled Update Now.
    store.failAlways(unreachable());
    Updater& u = make();
    u.noteSignals(refusal("Please update."));
    ConsoleWindow console(&u);
    ASSERT_EQ(store.fetchCount(), 1);
    store.answerAlways(signedManifest(signer, 11));
    console.clickAt(console.shown("update-retry"));
    EXPECT_EQ(store.fetchCount(), 2);
    EXPECT_EQ(console.shown("update-retry"), nullptr) << "a release was found";
    EXPECT_TRUE(console.shown("update-now")->isEnabled());
}

TEST_F(UpdateHostTest, TheAppearanceRecoloursAtTheNextRebuild)
{
    // Forced light before the card is built; the fill is sampled near the card's left edge at
    // mid-height, and 0xFFFFFFFF is opaque white.
    UpdatePalette::setAppearanceOverride(false);
    Updater& u = makeWithLatest(11);
    ConsoleWindow console(&u);
    QWidget* card = console.shown("update-card");
    ASSERT_TRUE(card);
    const auto fillOf = [card] { return card->grab().toImage().pixelColor(6, card->height() / 2).rgba(); };
    EXPECT_EQ(fillOf(), 0xFFFFFFFFu);

    UpdatePalette::setAppearanceOverride(true);
    // The notification rebuilds the overlay, which then takes the fill of the dark appearance.
    u.clearInfoAndError(); // any notification rebuilds
    EXPECT_EQ(fillOf(), 0xFF2B2B2Eu);
}

TEST_F(UpdateHostTest, FollowsTheOneAppearanceOfTheConsoleAtOnce)
{
    // A dark desktop theme over a light Qt palette: the console's kit goes
    // dark, and so must the overlay, without waiting for the updater.
    const QByteArray desktopTheme = qgetenv("GTK_THEME");
    // The Qt palette and GTK_THEME are process-wide, so both are saved here and put back at the
    // end.
    QPalette light = QGuiApplication::palette();
    light.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    const QPalette original = QGuiApplication::palette();
    QGuiApplication::setPalette(light);
    qputenv("GTK_THEME", "Adwaita:dark");
    // Clearing the override makes the palette read the desktop again, which now reports dark
    // through the theme variable even though the Qt window colour is light.
    UpdatePalette::setAppearanceOverride(std::nullopt); // reads the desktop again
    EXPECT_EQ(&UpdatePalette::current(), &UpdatePalette::darkPalette());
    EXPECT_EQ(SystemAppearance::instance()->brightness(), Brightness::dark);

    Updater& u = makeWithLatest(11);
    ConsoleWindow console(&u);
    QWidget* card = console.shown("update-card");
    ASSERT_TRUE(card);
    const auto fillOf = [card] { return card->grab().toImage().pixelColor(6, card->height() / 2).rgba(); };
    EXPECT_EQ(fillOf(), 0xFF2B2B2Eu);
    // No updater call this time: the appearance change alone must rebuild the overlay.
    UpdatePalette::setAppearanceOverride(false);
    EXPECT_EQ(fillOf(), 0xFFFFFFFFu) << "an appearance change rebuilds the overlay by itself";

    // isNull tells an unset variable from one set to empty, so the earlier state is put back
    // exactly.
    if (desktopTheme.isNull())
        qunsetenv("GTK_THEME");
    else
        qputenv("GTK_THEME", desktopTheme);
    QGuiApplication::setPalette(original);
}

TEST_F(UpdateHostTest, WithoutAnUpdaterTheContentIsShownAlone)
{
    // With no updater the host adds nothing: the console fills the whole host and clicks reach it.
    ConsoleWindow console(nullptr);
    EXPECT_EQ(console.shownIds(), std::set<QString>{});
    EXPECT_EQ(console.host->child()->geometry(), console.host->rect());
    console.clickAt(console.button);
    EXPECT_EQ(console.buttonClicks, 1);
}

TEST_F(UpdateHostTest, MenuItemsNameTheBuildAndCheckOnRequest)
{
    QObject owner;
    // Without an updater there are no menu items.
    EXPECT_TRUE(updateMenuItems(&owner, nullptr).isEmpty());

    store.answerAlways(signedManifest(signer, 10));
    Updater& u = make();
    const QList<QAction*> items = updateMenuItems(&owner, &u);
    ASSERT_EQ(items.size(), 2);
    // The first item names the build and is disabled; the second starts a user check, seen as one
    // fetch and the up-to-date info.
    EXPECT_EQ(items[0]->text(), "Version 1.0.0 Beta (10)");
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_EQ(items[1]->text(), "Check for Updates…");
    items[1]->trigger();
    EXPECT_EQ(store.fetchCount(), 1);
    EXPECT_EQ(u.info(), "Quillane is up to date (Version 1.0.0 Beta (10)).");
}
