/*
 * Drives modal pages (form sheets, button dialogs and yes/no confirms) through the window's
 * navigator and checks how they look, where the keyboard focus goes, which input they swallow and
 * how their answers come back. The fixture builds a home page with a line edit and a counting
 * button under the pages, so each test can see whether focus returns there or a click leaks
 * through. FormSheet creates its sheet only when the navigator calls the builder it returns, and
 * keeps pointers to the widgets it made. Answers reach a callback or an awaited task on a later
 * turn of the event loop, so tests wait for them with waitUntil instead of checking right after a
 * click or key.
 */
#include "KitTestSupport.h"

#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Dialog.h"
#include "kit/Sheet.h"
#include "kit/TextField.h"

#include "support/Wait.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillane::test {
namespace {

// A small form sheet: one text field and "Cancel" / "Save" buttons; Save
// closes with the typed text.
struct FormSheet {
    // The field gets this controller by address, so a FormSheet must stay alive while its sheet is
    // open; Save reads the typed text from it.
    TextController text;
    // These pointers stay null until the navigator runs the builder, and QPointer turns them null
    // again if the widget is destroyed, which is what sheet.isNull() checks.
    QPointer<VelmoraSheet> sheet;
    QPointer<VelmoraTextField> field;
    QPointer<VelmoraButton> save;
    // False leaves the field without focus, so the focus stays on the page itself.
    bool autofocus = true;
    // False builds no Cancel or Save, and `save` stays null.
    bool withActions = true;
    // Each extra row adds a fixed 40 px filler; 30 rows give 1200 px, which is taller than the 600
    // px window.
    int extraRows = 0;

    VelmoraSheetBuilder<QString> builder()
    {
        // Captures this, so the FormSheet must outlive both the builder and the buttons' handlers.
        return [this](VelmoraSheetHandle<QString> handle) {
            // 440 is the panel width the first test expects back from width().
            sheet = new VelmoraSheet({"New bundle", "Pick a label", 440});
            auto* form = new QWidget;
            auto* column = new QVBoxLayout(form);
            field = new VelmoraTextField({.controller = &text, .autofocus = autofocus});
            column->addWidget(field);
            for (int i = 0; i < extraRows; ++i) {
                auto* filler = new QWidget;
                filler->setFixedHeight(40);
                column->addWidget(filler);
            }
            sheet->setContent(form);
            if (withActions) {
                // Save closes the handle with the current text, and that text becomes the open
                // call's answer.
                save = new VelmoraButton({.label = "Save", .kind = VelmoraButtonKind::primary,
                                          .onPressed = [this, handle] { handle.close(text.text()); }});
                // Cancel calls close() with no value. Cancel is listed before Save, which is the
                // Tab order focusStaysInTheTopPage expects after the field.
                sheet->setActions({new VelmoraButton({.label = "Cancel", .onPressed = [handle] { handle.close(); }}),
                                   save});
            }
            return sheet;
        };
    }
};

class OverlayTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        homeField = new QLineEdit;
        // behindPressed counts presses that reach this button. Every test with a page open expects
        // it to stay 0.
        homeButton = new VelmoraButton({.label = "Behind", .onPressed = [this] { ++behindPressed; }});
        auto* column = new QVBoxLayout(window.home());
        column->addWidget(homeField);
        column->addWidget(homeButton);
        column->addStretch(1);
        window.show();
        // Focus is set only after show(), because a hidden widget can't take it. Several tests
        // then expect it back here once a page closes.
        homeField->setFocus();
    }

    void TearDown() override
    {
        // Pages still open go with the window; their answers arrive on the
        // next turns of the event loop, while this fixture still exists.
        window.window.reset();
        pumpEvents();
        KitTest::TearDown();
    }

    VelmoraNavigator* navigator() const { return window.navigator; }
    QWidget* focused() const { return QApplication::focusWidget(); }
    // Null-safe, and it counts the container itself as inside, so a page that holds the focus
    // itself passes.
    bool inside(QWidget* container, QWidget* w) const { return w && (w == container || container->isAncestorOf(w)); }

    // A sheet opened with a callback; `result` holds its answer once given.
    void openSheet(FormSheet& form)
    {
        // All sheets opened this way share `answered` and `answer`, so with two open, the last one
        // to answer wins.
        showVelmoraSheet<QString>(window.home(), form.builder(), [this](std::optional<QString> r) {
            answered = true;
            answer = r;
        });
    }

    VelmoraDialogPanel* topDialog() const
    {
        VelmoraRoute* top = navigator()->top();
        // Null when nothing is open or when the top page's view is not a dialog panel, such as a
        // sheet.
        return top ? qobject_cast<VelmoraDialogPanel*>(top->view()) : nullptr;
    }

    // 800 × 600 sets the navigator's area, so centring and the tall sheet's height cap are
    // measured against it.
    KitWindow window{QSize(800, 600)};
    QPointer<QLineEdit> homeField;
    QPointer<VelmoraButton> homeButton;
    int behindPressed = 0;
    bool answered = false;
    std::optional<QString> answer;
};

TEST_F(OverlayTest, sheetOpensCentredOverABarrierAndItsFieldTakesTheFocus)
{
    FormSheet form;
    openSheet(form);
    ASSERT_EQ(navigator()->routes().size(), 1);
    VelmoraRoute* page = navigator()->top();
    EXPECT_TRUE(navigator()->modalLayer()->isVisible());
    // The page covers the whole navigator, and its barrier is painted across all of it.
    EXPECT_EQ(page->geometry(), navigator()->rect());
    EXPECT_EQ(form.sheet->width(), 440);
    // A 1 px tolerance allows for rounding when centring a whole-pixel rect.
    EXPECT_NEAR(form.sheet->geometry().center().x(), navigator()->rect().center().x(), 1);
    EXPECT_NEAR(form.sheet->geometry().center().y(), navigator()->rect().center().y(), 1);
    EXPECT_TRUE(form.field->lineEdit()->hasFocus());
    // The barrier: black at 40 % over the home.
    EXPECT_COLOR_NEAR(probeAt(page, {5, 5}), onTop(light().content, QColor(0, 0, 0, 0x66)), 2);
    // The panel: `bar`, with the separator border.
    const QRect panel = form.sheet->geometry();
    // This point is 30 px across and 6 px down from the panel's corner, inside the panel, so it
    // must show the bar colour rather than the barrier.
    EXPECT_COLOR_NEAR(probeAt(page, panel.topLeft() + QPoint(30, 6)), light().bar, 2);
}

TEST_F(OverlayTest, sheetAnswersWithItsButtonsValueOnceThePageIsGone)
{
    FormSheet form;
    openSheet(form);
    // Focus is set explicitly so keyClicks types into the line edit even if autofocus has not
    // happened yet.
    form.field->lineEdit()->setFocus();
    QTest::keyClicks(form.field->lineEdit(), "films");
    QTest::mouseClick(form.save, Qt::LeftButton);
    // Checked right after the click: a synchronous answer would fail here.
    EXPECT_FALSE(answered) << "the answer comes on a later turn of the event loop";
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(answer, QString("films"));
    EXPECT_TRUE(navigator()->routes().isEmpty());
    // Once the last page is gone, the modal layer hides too.
    EXPECT_FALSE(navigator()->modalLayer()->isVisible());
    EXPECT_TRUE(homeField->hasFocus()) << "the focus goes back where it was";
}

TEST_F(OverlayTest, aPageGivesTheFocusBackWhereItWasRedirected)
{
    // Redirected: the focus the page opened over is one the redirection
    // names; otherwise the page gives it back where it was.
    for (const bool redirected : {false, true}) {
        // In the false case the predicate names homeButton, but the focus came from homeField, so
        // no redirection applies.
        SCOPED_TRACE(redirected ? "redirected" : "another widget redirected");
        // Reset each round, since the redirected round leaves the focus on homeButton.
        homeField->setFocus();
        answered = false;
        FormSheet form;
        openSheet(form);
        ASSERT_TRUE(form.field->lineEdit()->hasFocus());
        QWidget* from = redirected ? static_cast<QWidget*>(homeField.data()) : homeButton.data();
        // The predicate is tested against the widget that had the focus before the page. When it
        // matches, focus goes to homeButton instead.
        navigator()->redirectFocusBack([from](const QWidget* w) { return w == from; }, homeButton);
        // Escape closes the sheet, and the focus is given back as it closes.
        QTest::keyClick(focused(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return answered; }));
        EXPECT_EQ(focused(), redirected ? static_cast<QWidget*>(homeButton.data()) : homeField.data());
    }
}

TEST_F(OverlayTest, sheetClosesWithoutAValueOnEscapeButNotOnABarrierClick)
{
    struct Case {
        const char* name;
        bool focusOnPage; // no field takes the focus: the page itself has it
    };
    for (const Case c : {Case{"from the field", false}, Case{"from the page", true}}) {
        answered = false;
        FormSheet form;
        // With autofocus off, the page itself holds the focus. Escape must then work from the page
        // as well as from the field.
        form.autofocus = !c.focusOnPage;
        openSheet(form);
        QWidget* target = focused();
        ASSERT_TRUE(inside(navigator()->top(), target)) << c.name;

        // (10, 10) lies on the barrier, well left of the centred 440 px panel in the 800 px
        // window.
        QTest::mouseClick(window.window.get(), Qt::LeftButton, {}, {10, 10});
        // Events are pumped because an answer would come on a later turn. Without this, the check
        // below could pass too early.
        pumpEvents();
        EXPECT_FALSE(answered) << c.name;
        EXPECT_EQ(navigator()->routes().size(), 1) << "a click on the barrier leaves the sheet open";
        EXPECT_EQ(behindPressed, 0);

        QTest::keyClick(focused(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return answered; })) << c.name;
        EXPECT_EQ(answer, std::nullopt) << c.name;
    }
}

TEST_F(OverlayTest, pointerInputNeverReachesWhatLiesUnderAPage)
{
    FormSheet form;
    openSheet(form);
    // The button's centre is mapped to window coordinates, so the click lands exactly where the
    // button lies under the barrier.
    const QPoint overButton = homeButton->mapTo(window.window.get(), homeButton->rect().center());
    QTest::mouseClick(window.window.get(), Qt::LeftButton, {}, overButton);
    EXPECT_EQ(behindPressed, 0);
    // The click must not move the focus to the home either.
    EXPECT_FALSE(homeField->hasFocus());
}

TEST_F(OverlayTest, focusStaysInTheTopPage)
{
    FormSheet form;
    openSheet(form);
    VelmoraRoute* page = navigator()->top();
    // Tab cycles through the sheet's own stops: field, Cancel, Save, field.
    QList<QWidget*> visited;
    // With three stops, four Tabs from the field visit Cancel, Save, field, Cancel. Entry 3
    // therefore equals entry 0, and Backtab from Cancel lands on the field, entry 2.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        visited << focused();
    }
    for (QWidget* w : visited)
        EXPECT_TRUE(inside(page, w)) << (w ? w->metaObject()->className() : "none");
    EXPECT_EQ(visited[3], visited[0]) << "the cycle wraps";
    QTest::keyClick(focused(), Qt::Key_Backtab);
    EXPECT_EQ(focused(), visited[2]);

    // Focus moved by code onto something under the page comes back.
    QWidget* before = focused();
    // homeField is under the page, so the navigator puts the focus back on the page's widget.
    homeField->setFocus();
    EXPECT_EQ(focused(), before);
    // Typing never reaches the home.
    QTest::keyClicks(focused(), "x");
    EXPECT_EQ(homeField->text(), "");
}

TEST_F(OverlayTest, dialogAnswersWithTheChosenButtonAndOnlyWithOne)
{
    struct Case {
        const char* name;
        std::function<void(VelmoraDialogPanel*)> answer;
        std::optional<int> expected;
    };
    // The dialog below has Keep = 1, Later = no value and Reload = 2. Reload is marked default, so
    // Return answers 2.
    const Case cases[] = {
        {"Return presses the default", [](auto* d) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); },
         2},
        {"a click", [](auto* d) { QTest::mouseClick(d->buttons()[0], Qt::LeftButton); }, 1},
        {"Tab to a button, Space",
         [](auto* d) {
             // The first Tab from the dialog's initial focus must reach button 0.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
             ASSERT_EQ(QApplication::focusWidget(), d->buttons()[0]);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
         },
         1},
        {"an action without a value", [](auto* d) { QTest::mouseClick(d->buttons()[1], Qt::LeftButton); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        bool done = false;
        // Starts at -1 rather than nullopt, so the no-value case shows it was really overwritten.
        std::optional<int> result = -1;
        showVelmoraDialog<int>(window.home(), "Reload?", "The bundle changed.",
                               {{"Keep", 1}, {"Later", std::nullopt}, {"Reload", 2, true}},
                               [&](std::optional<int> r) {
                                   done = true;
                                   result = r;
                               });
        VelmoraDialogPanel* dialog = topDialog();
        ASSERT_NE(dialog, nullptr);
        // The third element, true, marks the default button; index 2 is Reload.
        EXPECT_EQ(dialog->defaultIndex(), 2);

        // Neither Escape nor a click outside closes it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // (5, 5) is on the barrier, outside the centred panel.
        QTest::mouseClick(window.window.get(), Qt::LeftButton, {}, {5, 5});
        pumpEvents();
        ASSERT_FALSE(done) << c.name;

        // Each case answers through the panel captured before Escape and the click, which proves
        // those left the same dialog open.
        c.answer(dialog);
        ASSERT_TRUE(waitUntil([&] { return done; })) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_TRUE(navigator()->routes().isEmpty());
    }
}

TEST_F(OverlayTest, confirmAnswersTrueOnlyForDelete)
{
    struct Case {
        const char* press; // null: the dialog's window goes away
        bool expected;
    };
    for (const Case c : {Case{"Cancel", false}, Case{"Delete", true}}) {
        // await runs the task to completion, so each Case gets a fresh dialog.
        const bool answer = await([&]() -> QCoro::Task<bool> {
            // The dialog is already up when this returns, so it can be found and clicked before
            // the task is awaited.
            auto task = showVelmoraConfirm(window.home(), "Delete Films?");
            VelmoraDialogPanel* dialog = topDialog();
            EXPECT_NE(dialog, nullptr);
            if (dialog) {
                EXPECT_EQ(dialog->buttons().size(), 2);
                EXPECT_EQ(dialog->buttons()[0]->label(), "Cancel");
                EXPECT_EQ(dialog->buttons()[1]->label(), "Delete");
                EXPECT_EQ(dialog->buttons()[1]->config().kind, VelmoraButtonKind::destructive);
                // -1 means no default button, so Return alone never answers this confirm.
                EXPECT_EQ(dialog->defaultIndex(), -1);
                for (VelmoraButton* b : dialog->buttons()) {
                    // Only the button labelled c.press is clicked.
                    if (b->label() == c.press)
                        QTest::mouseClick(b, Qt::LeftButton);
                }
            }
            co_return co_await std::move(task);
        }());
        EXPECT_EQ(answer, c.expected) << c.press;
    }
}

TEST_F(OverlayTest, aDialogOverASheetTakesTheFocusAndGivesItBack)
{
    FormSheet form;
    openSheet(form);
    form.field->lineEdit()->setFocus();
    QLineEdit* sheetField = form.field->lineEdit();
    bool confirmed = false;
    bool done = false;
    showVelmoraConfirm(window.home(), "Delete Films?", "", [&](bool yes) {
        done = true;
        confirmed = yes;
    });
    // The dialog sits on top of the sheet as a second route.
    ASSERT_EQ(navigator()->routes().size(), 2);
    VelmoraRoute* dialogPage = navigator()->top();
    EXPECT_TRUE(inside(dialogPage, focused()));
    // Five Tabs go around the dialog's two buttons more than once, so wrapping is checked too.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        EXPECT_TRUE(inside(dialogPage, focused())) << "Tab never reaches the sheet below";
    }
    sheetField->setFocus();
    EXPECT_TRUE(inside(dialogPage, focused())) << "nor does code";
    QTest::keyClick(focused(), Qt::Key_Escape);
    pumpEvents();
    EXPECT_EQ(navigator()->routes().size(), 2) << "Escape closes neither the dialog nor the sheet under it";

    // buttons()[1] is Delete, which answers true.
    QTest::mouseClick(topDialog()->buttons()[1], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(navigator()->routes().size(), 1);
    // The sheet's field had the focus when the dialog opened, so it gets it back when the dialog
    // closes.
    EXPECT_EQ(focused(), sheetField) << "the sheet gets its focus back";
    // The sheet stays open and has not answered.
    EXPECT_FALSE(answered);
}

TEST_F(OverlayTest, aSheetOutlivesTheWidgetThatOpenedIt)
{
    auto* opener = new QWidget(window.home());
    window.home()->layout()->addWidget(opener);
    QPointer<QWidget> openerAlive(opener);
    FormSheet form;
    bool finished = false;
    std::optional<QString> seen;
    // The opener's coroutine awaits the sheet and checks that it still
    // exists afterwards, as every owner of a wait does.
    auto task = [](QPointer<QWidget> self, FormSheet* f, bool* finishedFlag,
                   std::optional<QString>* out) -> QCoro::Task<> {
        auto value = co_await showVelmoraSheet<QString>(self, f->builder());
        *out = value;
        *finishedFlag = true;
        // The opener was deleted mid-wait, so the QPointer is null here and the widget is not
        // touched.
        if (!self)
            co_return;
        self->setObjectName("answered");
    }(openerAlive, &form, &finished, &seen);
    // The opener is deleted while its sheet is still open and unanswered.
    delete opener;
    pumpEvents();
    ASSERT_FALSE(form.sheet.isNull()) << "the sheet is still shown";
    form.field->lineEdit()->setFocus();
    QTest::keyClicks(form.field->lineEdit(), "b5");
    QTest::mouseClick(form.save, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(seen, QString("b5"));
}

TEST_F(OverlayTest, aTallSheetScrollsItsContentAndKeepsHeaderAndActionsInView)
{
    FormSheet form;
    form.extraRows = 30;
    openSheet(form);
    QApplication::processEvents();
    // The sheet is capped at 80 px less than the navigator's height, not its content's 1200 px or
    // more.
    EXPECT_EQ(form.sheet->height(), navigator()->height() - 80);
    EXPECT_TRUE(form.sheet->rect().contains(form.sheet->header()->geometry()));
    EXPECT_TRUE(form.sheet->rect().contains(form.sheet->actionsRow()->geometry()));
    EXPECT_TRUE(form.sheet->actionsRow()->isVisible());
    // A maximum above 0 means the form scrolls inside the sheet while the header and actions stay
    // put.
    EXPECT_GT(form.sheet->scrollArea()->verticalScrollBar()->maximum(), 0);

    FormSheet bare;
    bare.withActions = false;
    // A second sheet opens over the first. Only its actions row is looked at, so the shared answer
    // fields don't matter here.
    openSheet(bare);
    EXPECT_FALSE(bare.sheet->actionsRow()->isVisible()) << "no actions: no bottom row";
}

TEST_F(OverlayTest, aSheetWithWrappedTextIsAsTallAsItsContent)
{
    // Word-wrapped text measures tall at narrow widths; the sheet must size
    // its form at its own width and not scroll a form that fits.
    QPointer<VelmoraBanner> banner;
    QPointer<VelmoraSheet> sheet;
    showVelmoraSheet<int>(
        window.home(),
        [&](VelmoraSheetHandle<int>) {
            sheet = new VelmoraSheet({"Edit Films", "", 520});
            banner = new VelmoraBanner({"The range 300 to 349 overlaps bundle Films, and three channels of the "
                                        "bundle lie outside the new range. Use \"Starts at\" on the board to move "
                                        "the channels with the range.",
                                        VelmoraTone::warning});
            sheet->setContent(banner);
            return sheet;
        },
        [](std::optional<int>) {});
    // A second pass lets layout requests posted during the first pass run as well.
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_TRUE(sheet && banner);
    EXPECT_EQ(sheet->scrollArea()->verticalScrollBar()->maximum(), 0);
    // Maps the banner from its parent's coordinates into the sheet's, so it can be compared with
    // the actions row.
    const QRect shown = banner->geometry().translated(banner->parentWidget()->mapTo(sheet, QPoint(0, 0)));
    // The banner must end above the actions row when that row is shown, or else within the sheet.
    EXPECT_LE(shown.bottom(), sheet->actionsRow()->isVisible() ? sheet->actionsRow()->y() : sheet->height());
    EXPECT_GT(banner->height(), 2 * 17) << "the message wraps";
    EXPECT_LT(sheet->height(), 250) << "and the sheet is no taller than its content";
}

TEST_F(OverlayTest, resultsAlwaysComplete)
{
    // No navigator: nothing is shown, the answer comes at once.
    QWidget stray;
    bool strayDone = false;
    showVelmoraConfirm(&stray, "Delete?", "", [&](bool yes) {
        strayDone = true;
        EXPECT_FALSE(yes);
    });
    EXPECT_TRUE(waitUntil([&] { return strayDone; }));

    // The window goes while a sheet and a dialog are open.
    FormSheet form;
    openSheet(form);
    bool dialogDone = false;
    showVelmoraDialog<int>(window.home(), "Title", "", {{"OK", 1, true}},
                           [&](std::optional<int> r) {
                               dialogDone = true;
                               EXPECT_EQ(r, std::nullopt);
                           });
    // The window is destroyed with both pages still open. Each page must still answer, and with no
    // value.
    window.window.reset();
    EXPECT_TRUE(waitUntil([&] { return answered && dialogDone; }));
    EXPECT_EQ(answer, std::nullopt);
}

TEST_F(OverlayTest, pagesFadeInAndOutOverTheirTransition)
{
    VelmoraRoute::setTransitionOverride(std::nullopt); // the pages' own 120 ms
    FormSheet form;
    QElapsedTimer clock;
    clock.start();
    openSheet(form);
    VelmoraRoute* page = navigator()->top();
    EXPECT_LT(page->transitionProgress(), 1.0);
    EXPECT_TRUE(form.field->lineEdit()->hasFocus()) << "the page is usable from the start";
    // A page that is not yet fully shown is already usable: the focus check above runs before
    // progress reaches 1.
    ASSERT_TRUE(waitUntil([&] { return page->transitionProgress() == 1.0; }));
    // Less a frame or two: Qt's animation clock can run a tick behind this one.
    constexpr int atLeast = 120 - 2 * 16;
    EXPECT_GE(clock.elapsed(), atLeast);

    clock.restart();
    QTest::keyClick(focused(), Qt::Key_Escape);
    // Escape starts the fade-out. The answer waits until it ends.
    EXPECT_FALSE(answered);
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_GE(clock.elapsed(), atLeast) << "the answer waits for the page to be gone";
}

} // namespace
} // namespace quillane::test
