/*
 * Drives VelmoraTextField and VelmoraSearchField with real key and mouse events in a shown window,
 * then checks the TextController, the onChanged and onSubmitted callbacks and the inner Qt editor.
 * Each test builds a controller and a field from a designated-initializer Config, places the field
 * in a layout, and types into the field's QLineEdit or QPlainTextEdit. Text moves in two
 * directions. User edits reach the controller and onChanged. The owner's controller.setText
 * reaches the widget without firing onChanged. Several tests also check that pushing equal text
 * back, or reconfiguring, leaves the cursor, selection and undo history alone. The window's home
 * widget owns each field through its layout.
 */
#include "KitTestSupport.h"

#include "kit/TextField.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace quillane::test {
namespace {

// Fixture with one 320x240 window per test. show() installs a new layout on window.home(), and Qt
// refuses a second layout on a widget that already has one, so call it at most once per test.
class TextFieldTest : public KitTest {
protected:
    // Shows `field` in a themed window, focused.
    void show(QWidget* field)
    {
        auto* column = new QVBoxLayout(window.home());
        column->addWidget(field);
        // The stretch takes the spare height, so the field keeps its own height at the top of the
        // column instead of filling 240 px.
        column->addStretch(1);
        window.show();
    }

    KitWindow window{QSize(320, 240)};
};

TEST_F(TextFieldTest, userEditsReachTheControllerAndTheOwnerOnly)
{
    TextController name("Cinema");
    QStringList heard;
    auto* field = new VelmoraTextField({.controller = &name, .onChanged = [&](const QString& t) { heard << t; }});
    show(field);
    EXPECT_EQ(field->lineEdit()->text(), "Cinema");

    field->lineEdit()->setFocus();
    field->lineEdit()->end(false);
    // keyClicks sends one key event per character, and " One" has four characters, so onChanged
    // fires four times: "Cinema ", "Cinema O", "Cinema On", "Cinema One".
    QTest::keyClicks(field->lineEdit(), " One");
    EXPECT_EQ(name.text(), "Cinema One");
    EXPECT_EQ(heard.last(), "Cinema One");
    EXPECT_EQ(heard.size(), 4);

    // The owner's own change shows in the field and is not heard as an edit.
    name.setText("ANC");
    EXPECT_EQ(field->lineEdit()->text(), "ANC");
    // Still four: setText from the owner is not reported through onChanged.
    EXPECT_EQ(heard.size(), 4);
}

TEST_F(TextFieldTest, anOwnerThatPushesEqualTextBackKeepsCursorSelectionAndUndo)
{
    // The owner reconfigures the field on every change, as a screen does
    // when it refreshes, pushing the text it was just told about.
    TextController name;
    auto* field = new VelmoraTextField;
    VelmoraTextField::Config config{.controller = &name};
    // The callback echoes each text into the controller and reconfigures the field, so every
    // keystroke comes back as a setText and a configure carrying the text the field already shows.
    // The assertions below fail if either round-trip rebuilds the editor's text.
    config.onChanged = [&](const QString& text) {
        name.setText(text);
        // config is captured by reference and, when this runs, already holds this callback, so the
        // copy keeps the same onChanged on the field.
        VelmoraTextField::Config again = config;
        // For example "abc" (3 characters) gets "Too short.", and "abcd" gets an empty error.
        again.error = text.size() > 3 ? QString() : QStringLiteral("Too short.");
        field->configure(again);
    };
    field->configure(config);
    show(field);
    QLineEdit* edit = field->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, "abcdef");
    // Typing "X" at position 2 of "abcdef" gives "abXcdef" and leaves the cursor after the X, at
    // 3.
    edit->setCursorPosition(2);
    QTest::keyClicks(edit, "X");
    EXPECT_EQ(name.text(), "abXcdef");
    EXPECT_EQ(edit->cursorPosition(), 3);
    EXPECT_TRUE(edit->isUndoAvailable());

    // Selects 3 characters from index 1, "bXc", which must survive the reconfigure and the equal
    // push that follow.
    edit->setSelection(1, 3);
    field->configure(config);
    name.setText("abXcdef");
    EXPECT_EQ(edit->selectedText(), "bXc");
    // Undo removes the inserted X. This only works if no push replaced the editor's text, which
    // would have cleared the undo stack.
    edit->undo();
    EXPECT_EQ(edit->text(), "abcdef") << "the undo history survived every push";
    EXPECT_EQ(name.text(), "abcdef") << "an undo is a user edit too";
}

TEST_F(TextFieldTest, multiLineFieldsRoundTripAndKeepUndo)
{
    TextController note("first");
    QStringList heard;
    QStringList submitted;
    // A maxLines above one makes the field multi-line, so textEdit() is the editor and lineEdit()
    // is not used.
    auto* field = new VelmoraTextField({.controller = &note,
                                        .maxLines = 3,
                                        .minLines = 2,
                                        .onChanged = [&](const QString& t) { heard << t; },
                                        .onSubmitted = [&](const QString& t) { submitted << t; }});
    show(field);
    QPlainTextEdit* edit = field->textEdit();
    // ASSERT, not EXPECT: every line below dereferences edit.
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toPlainText(), "first");
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    // In a multi-line field Return inserts a paragraph break, read back as "\n", instead of
    // submitting.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "second");
    EXPECT_EQ(note.text(), "first\nsecond");
    EXPECT_EQ(heard.last(), "first\nsecond");
    EXPECT_TRUE(submitted.isEmpty()) << "Return starts a new line in a multi-line field";

    const int cursor = edit->textCursor().position();
    note.setText("first\nsecond");
    // Reconfiguring with the field's own current config must also leave the cursor and the
    // document's undo stack as they were.
    field->configure(field->config());
    EXPECT_EQ(edit->textCursor().position(), cursor);
    EXPECT_TRUE(edit->document()->isUndoAvailable());

    const int heardBefore = int(heard.size());
    note.setText("replaced");
    EXPECT_EQ(edit->toPlainText(), "replaced");
    EXPECT_EQ(heard.size(), heardBefore) << "an owner's push is not an edit";
}

// An edit changes only what was typed: a no-break space and a line
// separator elsewhere in the text come back as they went in, and undoing the
// edit gives the owner's text back exactly.
TEST_F(TextFieldTest, multiLineFieldReadsBackTheRawText)
{
    // A no-break space (U+00A0), a line separator (U+2028) and a newline.
    // QTextDocument::toPlainText turns a no-break space into an ordinary space, so the controller
    // can only get exactly stored + "x" back if the field reads the document some other way.
    const QString stored = u"a\u00a0b\u2028c\nd"_qs;
    TextController note(stored);
    auto* field = new VelmoraTextField({.controller = &note, .maxLines = 3, .onChanged = [&](const QString&) {}});
    show(field);
    QPlainTextEdit* edit = field->textEdit();
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(note.text(), stored + u"x"_qs);
    edit->undo();
    EXPECT_EQ(note.text(), stored);
}

TEST_F(TextFieldTest, obscuredFieldHidesItsTextAndRefusesToCopyIt)
{
    TextController secret("hunter2hunter2");
    QStringList submitted;
    // maxLines is 3, yet the next assertions expect a line edit.
    auto* field = new VelmoraTextField({.controller = &secret, .obscure = true, .maxLines = 3,
                                        .onSubmitted = [&](const QString& t) { submitted << t; }});
    show(field);
    QLineEdit* edit = field->lineEdit();
    ASSERT_NE(edit, nullptr) << "an obscured field is single-line whatever maxLines says";
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // Password echo shows one bullet (U+2022) per character: the 14-character secret shows as 14
    // bullets.
    EXPECT_EQ(edit->displayText(), QString(secret.text().size(), QChar(0x2022)));
    const auto hints = edit->inputMethodHints();
    EXPECT_TRUE(hints.testFlag(Qt::ImhHiddenText));
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
    EXPECT_TRUE(hints.testFlag(Qt::ImhSensitiveData));

    // A known clipboard value, so any copy or cut would show up as a change.
    QGuiApplication::clipboard()->setText("untouched");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    // If the cut had gone through, the text would also be gone. The submit at the end checks that
    // the full secret is still there.
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
    // createStandardContextMenu returns a menu the caller must delete, and the unique_ptr does
    // that.
    std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
    for (QAction* action : menu->actions()) {
        // The standard copy and cut actions are matched by their object names, and both must be
        // disabled for an obscured field.
        if (action->objectName() == "edit-copy" || action->objectName() == "edit-cut") {
            EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        }
    }

    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Return);
    // Return in a single-line field submits the controller's whole text once.
    EXPECT_EQ(submitted, QStringList{secret.text()});
}

TEST_F(TextFieldTest, multiLineFieldGrowsFromMinToMaxLinesThenScrolls)
{
    TextController note;
    auto* field = new VelmoraTextField({.controller = &note, .maxLines = 6, .minLines = 3});
    show(field);
    QPlainTextEdit* edit = field->textEdit();
    // The editor's height at the minimum of three lines, used as the unit for the check at the
    // end.
    const int threeLines = edit->height();
    EXPECT_EQ(field->visibleLines(), 3);

    note.setText("1\n2\n3\n4\n5");
    // Lets the resize that follows a text change run before the line count is read.
    QApplication::processEvents();
    // Five lines fall between minLines 3 and maxLines 6, so all five are shown.
    EXPECT_EQ(field->visibleLines(), 5);

    note.setText("1\n2\n3\n4\n5\n6\n7\n8\n9");
    QApplication::processEvents();
    EXPECT_EQ(field->visibleLines(), 6);
    // Nine lines clamp to six. Six lines must be exactly twice the height of three. If height were
    // a fixed part plus a per-line part (h = a + b·n), then 2(a + 3b) = a + 6b would force a = 0,
    // so the editor adds no fixed height beyond the lines.
    EXPECT_EQ(edit->height(), 2 * threeLines);
    EXPECT_GT(edit->verticalScrollBar()->maximum(), 0) << "the rest scrolls";
}

// Whether line `n` (a paragraph of one line) shows whole in `edit`'s view.
bool lineShown(QPlainTextEdit* edit, int n)
{
    // A cursor at the start of block n. cursorRect gives that line's rectangle in viewport
    // coordinates, and contains() is true only if the whole rectangle is inside the viewport, not
    // just part of it.
    QTextCursor cursor(edit->document()->findBlockByNumber(n));
    const QRect line = edit->cursorRect(cursor);
    return edit->viewport()->rect().contains(line);
}

TEST_F(TextFieldTest, multiLineFieldShowsItsMinimumLinesFromTheFirst)
{
    struct Case {
        const char* name;
        int minLines;
        int maxLines;
        const char* text;
        int shown; // the first `shown` lines show whole
    };
    const Case cases[] = {
        {"a two-code territory", 2, 4, "PH\nSG", 2},
        {"three lines at a minimum of three", 3, 6, "a\nb\nc", 3},
        {"one line in a three-line field", 3, 6, "only", 1},
        {"empty", 3, 6, "", 1},
        {"more than the most", 2, 3, "1\n2\n3\n4\n5", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextController text(QString::fromUtf8(c.text));
        // Each case gets its own window. host is declared after the controller, so it is destroyed
        // first, taking the field with it before its controller goes.
        KitWindow host({320, 240});
        auto* column = new QVBoxLayout(host.home());
        auto* field = new VelmoraTextField({.controller = &text, .maxLines = c.maxLines, .minLines = c.minLines});
        column->addWidget(field);
        column->addStretch(1);
        host.show();
        QPlainTextEdit* edit = field->textEdit();
        ASSERT_NE(edit, nullptr);
        // Even one line or no text keeps at least minLines of room.
        EXPECT_GE(field->visibleLines(), c.minLines);
        // The view must start at the first line, not be scrolled to the cursor or to the end.
        EXPECT_EQ(edit->verticalScrollBar()->value(), 0) << "scrolled away from the first line";
        for (int n = 0; n < c.shown; ++n)
            EXPECT_TRUE(lineShown(edit, n)) << "line " << n;
        // Room for the minimum, even where the text is shorter.
        const int lineHeight = edit->cursorRect(QTextCursor(edit->document()->firstBlock())).height();
        // For example, with minLines 3 and a 16 px line the viewport must be at least 48 px tall.
        EXPECT_GE(edit->viewport()->height(), c.minLines * lineHeight);
    }
}

// Wrapping at words looks for a word's end from every line's start: over an
// unbroken run of 200,000 characters that takes seconds. Such a text wraps
// anywhere, and stays whole in the field.
TEST_F(TextFieldTest, multiLineFieldWrapsAnUnbrokenRunAnywhereAndKeepsItWhole)
{
    TextController note;
    auto* field = new VelmoraTextField({.controller = &note, .maxLines = 6, .minLines = 3});
    show(field);
    QPlainTextEdit* edit = field->textEdit();
    struct Case {
        QString text;
        QTextOption::WrapMode mode;
    };
    // Only the mode is compared. The first and last texts expect WrapAnywhere: the last has spaces
    // throughout, yet ends in a 1001-character run. The third text contains a 500-character run
    // with one space, and it keeps word wrapping.
    const Case cases[] = {
        {QString(200000, QLatin1Char('W')), QTextOption::WrapAnywhere},
        {QStringLiteral("a short description that wraps at its words"), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {QString(500, QLatin1Char('W')) + QLatin1Char(' ') + QString(500, QLatin1Char('W')),
         QTextOption::WrapAtWordBoundaryOrAnywhere},
        {QStringLiteral("x ").repeated(50000) + QString(1001, QLatin1Char('y')), QTextOption::WrapAnywhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        note.setText(c.text);
        QApplication::processEvents();
        EXPECT_EQ(edit->wordWrapMode(), c.mode);
        // EXPECT_TRUE on == rather than EXPECT_EQ, so a failure does not print strings of up to
        // 200,000 characters.
        EXPECT_TRUE(edit->toPlainText() == c.text) << "the field holds the whole text";
        EXPECT_TRUE(note.text() == c.text);
    }
}

TEST_F(TextFieldTest, errorColoursTheBorderAndShowsItsTextUnderTheBox)
{
    TextController name("x");
    auto* field = new VelmoraTextField({.controller = &name});
    show(field);
    // Samples the field at the box's left edge, halfway down, where the border is drawn.
    const auto borderPixel = [&] { return probeAt(field, {field->boxRect().left(), field->boxRect().center().y()}); };
    // With no error the border is the translucent separator composited over the content colour.
    EXPECT_COLOR_NEAR(borderPixel(), onTop(light().content, light().separator), 2);
    EXPECT_FALSE(field->errorLabel()->isVisible());

    field->setError("A label is required.");
    QApplication::processEvents();
    EXPECT_COLOR_NEAR(borderPixel(), light().danger, 2);
    EXPECT_TRUE(field->errorLabel()->isVisible());
    EXPECT_EQ(field->errorLabel()->text(), "A label is required.");
    // QRect::bottom() is the box's last row, so +1 is the first row under the box and 3 more is
    // the gap. A box ending at row 40 puts the label's top at 44.
    EXPECT_EQ(field->errorLabel()->geometry().top(), field->boxRect().bottom() + 1 + 3);
    EXPECT_EQ(field->errorLabel()->palette().color(QPalette::WindowText), light().danger);

    // An empty string clears the error: the border goes back to the separator and the label hides.
    field->setError(QString());
    QApplication::processEvents();
    EXPECT_COLOR_NEAR(borderPixel(), onTop(light().content, light().separator), 2);
    EXPECT_FALSE(field->errorLabel()->isVisible());
}

TEST_F(TextFieldTest, disabledFieldIsGreyedAndReadOnly)
{
    TextController name("Locked");
    auto* field = new VelmoraTextField({.controller = &name, .enabled = false});
    show(field);
    const QRect box = field->boxRect();
    // Three pixels in from the left edge, inside the border, the disabled box is filled with the
    // group colour.
    EXPECT_COLOR_NEAR(probeAt(field, {box.left() + 3, box.center().y()}), light().group, 2);
    QLineEdit* edit = field->lineEdit();
    // A value that cannot be changed, not a placeholder: readable on its fill.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(edit->palette().color(group, QPalette::Text), light().textSecondary);
        EXPECT_NE(edit->palette().color(group, QPalette::Text), edit->palette().color(group, QPalette::PlaceholderText));
    }
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, "typed");
    // The click and keys reach the editor, but neither the controller nor the editor's text
    // changes.
    EXPECT_EQ(name.text(), "Locked");
    EXPECT_EQ(edit->text(), "Locked");

    // Enabled again, it takes keys as any field does.
    field->setEnabledField(true);
    // Enabling switches the text colour back from textSecondary to the normal text colour.
    EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Text), light().text);
    edit->end(false);
    QTest::keyClicks(edit, "!");
    EXPECT_EQ(name.text(), "Locked!");
}

// A click on a field that cannot be changed (a price the user has no right
// to change) takes the focus from the field edited before: what is typed
// next changes neither. The value can be selected and copied, and Tab
// reaches it as well.
TEST_F(TextFieldTest, aClickOnAReadOnlyFieldTakesTheFocusFromTheFieldBefore)
{
    // The same checks run with the locked price field single-line (1) and multi-line (3).
    for (const int lines : {1, 3}) {
        SCOPED_TRACE(lines == 1 ? "single line" : "multi-line");
        TextController note("Key group");
        TextController price("12.00");
        auto* noteField = new VelmoraTextField({.controller = &note, .maxLines = 3, .minLines = 2,
                                                .onChanged = [&](const QString& t) { note.setText(t); }});
        auto* priceField = new VelmoraTextField({.controller = &price, .maxLines = lines, .enabled = false});
        KitWindow host(QSize(320, 240));
        auto* column = new QVBoxLayout(host.home());
        column->addWidget(noteField);
        column->addWidget(priceField);
        column->addStretch(1);
        host.show();
        noteField->editor()->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(noteField->editor()->hasFocus());

        QWidget* priceEditor = priceField->editor();
        // A QPlainTextEdit is a scroll area whose mouse events go to its viewport, so a multi-line
        // field is clicked there.
        QWidget* target = priceField->textEdit() ? priceField->textEdit()->viewport() : priceEditor;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        EXPECT_FALSE(noteField->editor()->hasFocus());
        ASSERT_TRUE(priceEditor->hasFocus());
        // Keys go to whatever now has focus, so this catches text landing in either field.
        QTest::keyClicks(QApplication::focusWidget(), "55.00");
        EXPECT_EQ(note.text(), "Key group");
        EXPECT_EQ(price.text(), "12.00");
        EXPECT_EQ(priceField->text(), "12.00");

        QGuiApplication::clipboard()->clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
        // Ctrl+A then Ctrl+C copies the locked value, so selecting and copying still work while
        // editing does not.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "12.00");

        noteField->editor()->setFocus(Qt::TabFocusReason);
        // Tab from the note field must land on the locked field, so it stays in the focus chain.
        QTest::keyClick(noteField->editor(), Qt::Key_Tab);
        EXPECT_TRUE(priceEditor->hasFocus()) << "Tab reaches it too";
    }
}

TEST_F(TextFieldTest, aReadOnlyValueReadsAsAValueInBothAppearances)
{
    TextController value("Sports");
    auto* field = new VelmoraTextField({.controller = &value, .enabled = false});
    show(field);
    for (VelmoraBrightness b : {VelmoraBrightness::light, VelmoraBrightness::dark}) {
        SCOPED_TRACE(b == VelmoraBrightness::dark ? "dark" : "light");
        // Switches the app-wide appearance, then reads the palette the field took for it.
        VelmoraAppearance::instance()->setOverride(b);
        QApplication::processEvents();
        const VelmoraPalette& p = VelmoraPalette::forBrightness(b);
        const QPalette& pal = field->lineEdit()->palette();
        const QColor shown = pal.color(QPalette::Active, QPalette::Text);
        // The shown text must reach at least a 4.5 to 1 contrast against the group fill it sits
        // on.
        EXPECT_GE(contrastRatio(shown, p.group), 4.5);
        EXPECT_GT(contrastRatio(shown, p.group), contrastRatio(pal.color(QPalette::Active, QPalette::PlaceholderText), p.group))
            << "stronger than a placeholder";
    }
}

TEST_F(TextFieldTest, autofocusTakesTheFocusWhenFirstShown)
{
    TextController a;
    TextController b;
    auto* first = new VelmoraTextField({.controller = &a});
    // Only the second field asks for focus, so focus landing there cannot come from being first in
    // the layout.
    auto* second = new VelmoraTextField({.controller = &b, .autofocus = true});
    auto* column = new QVBoxLayout(window.home());
    column->addWidget(first);
    column->addWidget(second);
    window.show();
    EXPECT_TRUE(second->lineEdit()->hasFocus());
}

TEST_F(TextFieldTest, survivesItsControllerGoingFirst)
{
    auto controller = std::make_unique<TextController>("draft");
    auto* field = new VelmoraTextField({.controller = controller.get()});
    show(field);
    // The controller is destroyed while the field is still shown. Typing afterwards must neither
    // crash nor lose the text, and the field's own text goes from "draft" to "draft!".
    controller.reset();
    field->lineEdit()->setFocus();
    QTest::keyClicks(field->lineEdit(), "!");
    EXPECT_EQ(field->lineEdit()->text(), "draft!");
}

TEST_F(TextFieldTest, searchFieldClearButtonComesWithTextAndEmptiesTheField)
{
    TextController query;
    QStringList heard;
    auto* search = new VelmoraSearchField(
        {.controller = &query, .placeholder = "Search channels", .onChanged = [&](const QString& t) { heard << t; }});
    show(search);
    // The search field keeps a width of 220 inside a 320-wide column.
    EXPECT_EQ(search->width(), 220);
    // With no text the clear button has an empty rectangle, so there is nothing to click.
    EXPECT_TRUE(search->clearButtonRect().isEmpty());

    search->lineEdit()->setFocus();
    QTest::keyClicks(search->lineEdit(), "n");
    EXPECT_FALSE(search->clearButtonRect().isEmpty()) << "from the first character on";
    EXPECT_EQ(query.text(), "n");

    // Clicks the centre of the clear button's rectangle on the search field itself.
    QTest::mouseClick(search, Qt::LeftButton, {}, search->clearButtonRect().center());
    EXPECT_EQ(query.text(), "");
    EXPECT_EQ(search->lineEdit()->text(), "");
    // Clearing counts as a user change: onChanged hears the typed "n" and then the empty text.
    EXPECT_EQ(heard, (QStringList{"n", ""}));
    EXPECT_TRUE(search->clearButtonRect().isEmpty());
}

} // namespace
} // namespace quillane::test
