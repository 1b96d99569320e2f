// An obscured field with assistive tools listening: no event and no
// interface carries a character of the secret, while tools still hear a
// bullet for each character typed or removed, and every way of editing
// leaves the owner the secret as typed.

#include "KitTestSupport.h"

#include "kit/TextField.h"
#include "support/AccessibilityRecorder.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include <gmock/gmock.h>

#include <variant>

namespace quillane::test {
namespace {

using ::testing::IsEmpty;

// The only character tools may hear: every text recorded from the editor must be this character
// repeated to that text's own length.
const QChar bullet(0x2022);

// Text sent as key events that carry text but no key code. Splitting on an empty separator gives
// one string per UTF-16 code unit, which would split a surrogate pair, so oneKey sends the whole
// string in one event instead.
struct Typed {
    QString text;
    bool oneKey = false; // else one key press a character
};
// A key pressed and released `times` times through QTest::keyClick, with the given modifiers.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int times = 1;
};
// The clipboard is set to `clip` and then pasted, either with Ctrl+V or through the editor's
// context menu.
struct Paste {
    QString clip;
    bool fromMenu = false;
};
struct Commit {
    QString text; // an input method's commit
    int replaceFrom = 0;
    int replaceLength = 0;
};
// The owner empties the controller directly, not through the editor, so the field must follow a
// change it did not make.
struct OwnerClears {};
using Step = std::variant<Typed, Key, Paste, Commit, OwnerClears>;

struct EditCase {
    const char* name;
    std::vector<Step> steps;
    QString secret;   // what the owner holds at the end
    QString letters;  // characters that must never be told
};

class SecretFieldTest : public KitTest, public ::testing::WithParamInterface<EditCase> {
protected:
    // onChanged writes each edit back into the controller, so the controller ends up holding what
    // the editor holds. The editor gets focus before any step runs.
    VelmoraTextField* show(TextController* text)
    {
        auto* field = new VelmoraTextField({.controller = text, .obscure = true,
                                            .onChanged = [text](const QString& t) { text->setText(t); }});
        auto* column = new QVBoxLayout(window.home());
        column->addWidget(field);
        column->addStretch(1);
        window.show();
        field->lineEdit()->setFocus();
        return field;
    }

    static void run(QLineEdit* edit, TextController& owner, const Step& step)
    {
        if (const auto* t = std::get_if<Typed>(&step)) {
            // Qt Test types ASCII only.
            const QStringList presses = t->oneKey ? QStringList{t->text} : t->text.split(QString(), Qt::SkipEmptyParts);
            for (const QString& text : presses) {
                // The event has Qt::Key_unknown and only text, so what the editor inserts comes
                // from the text alone.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
                QApplication::sendEvent(edit, &press);
            }
        } else if (const auto* k = std::get_if<Key>(&step)) {
            for (int i = 0; i < k->times; ++i)
                QTest::keyClick(edit, k->key, k->modifiers);
        } else if (const auto* p = std::get_if<Paste>(&step)) {
            // Set anew for each paste, so a paste reads only the clip of its own step.
            QGuiApplication::clipboard()->setText(p->clip);
            if (p->fromMenu)
                pasteFromMenu(edit);
            else
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else if (const auto* c = std::get_if<Commit>(&step)) {
            QInputMethodEvent commit;
            commit.setCommitString(c->text, c->replaceFrom, c->replaceLength);
            QApplication::sendEvent(edit, &commit);
        } else {
            // Every step that is not one of the other four kinds is OwnerClears.
            owner.clear();
        }
    }

    // Opens the editor's context menu and chooses "Paste".
    static void pasteFromMenu(QLineEdit* edit)
    {
        // The context menu event makes the line edit open its menu. The menu is then found as a
        // visible top-level QMenu, not through the line edit.
        const QPoint at = edit->rect().center();
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
        QApplication::sendEvent(edit, &request);
        QMenu* menu = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
                menu = m;
        }
        // A fatal assertion in this helper returns only from the helper; the test goes on and
        // later fails on the secret.
        ASSERT_NE(menu, nullptr) << "no context menu";
        QAction* paste = nullptr;
        for (QAction* action : menu->actions()) {
            // Matched by prefix, so any text after the label, such as a shortcut, does not matter.
            if (action->text().startsWith(QLatin1String("&Paste")))
                paste = action;
        }
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        // Closed after triggering so that no open menu is left for later steps.
        menu->close();
    }

    KitWindow window{QSize(320, 160)};
};

TEST_P(SecretFieldTest, editsReachTheOwnerAndToolsHearOnlyBullets)
{
    const EditCase& c = GetParam();
    TextController secret;
    VelmoraTextField* field = show(&secret);
    QLineEdit* edit = field->lineEdit();
    AccessibilityRecorder recorder;
    for (const Step& step : c.steps)
        run(edit, secret, step);

    EXPECT_EQ(secret.text(), c.secret);
    recorder.readTree(window.home());
    // No recorded event or interface from the editor may carry any character listed in letters.
    EXPECT_THAT(recorder.carrying(c.letters, edit), IsEmpty());
    const QStringList told = recorder.textsFrom(edit);
    EXPECT_FALSE(told.isEmpty()) << "tools hear that characters were typed";
    // Only the content is checked, not the length: each text must be all bullets for as many
    // characters as it has.
    for (const QString& text : told)
        EXPECT_EQ(text, QString(text.size(), bullet));
}

// Example, deletedInTheMiddle: "secret-ops", Home, and three Rights put the cursor after "sec".
// Delete then removes 'r' and Backspace removes 'c', which leaves "seet-ops". The lambda turns
// each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Edits, SecretFieldTest,
    ::testing::Values(
        EditCase{"typed", {Typed{"secret-ops"}}, "secret-ops", "secrtop"},
        EditCase{"clearedByItsOwner", {Typed{"secret-ops"}, OwnerClears{}}, "", "secrtop"},
        EditCase{"deletedInTheMiddle",
                 {Typed{"secret-ops"}, Key{Qt::Key_Home}, Key{Qt::Key_Right, Qt::NoModifier, 3},
                  Key{Qt::Key_Delete}, Key{Qt::Key_Backspace}},
                 "seet-ops", "secrtop"},
        EditCase{"aSelectionTypedOver",
                 {Typed{"secret-ops"}, Key{Qt::Key_Home}, Key{Qt::Key_Right, Qt::ShiftModifier, 3}, Typed{"XY"}},
                 "XYret-ops", "secrtopXY"},
        EditCase{"pastedOverASelection",
                 {Typed{"secret-ops"}, Key{Qt::Key_Left, Qt::ShiftModifier, 4}, Paste{"pa$$"}},
                 "secretpa$$", "secrtopa$"},
        EditCase{"pastedFromTheContextMenu", {Typed{"ab"}, Paste{"cd", true}}, "abcd", "abcd"},
        EditCase{"committedByAnInputMethod", {Typed{"ab"}, Commit{"\u00e9\u20ac"}, Commit{"Z", -1, 1}},
                 "ab\u00e9Z", "ab\u00e9\u20acZ"},
        EditCase{"clearedByUndo", {Typed{"secret"}, Key{Qt::Key_Z, Qt::ControlModifier}}, "", "secrt"},
        EditCase{"aCharacterOutsideTheBasicPlaneGoesWhole",
                 {Typed{"a\U0001F600b\U0001F600c", true}, Key{Qt::Key_Left}, Key{Qt::Key_Backspace},
                  Key{Qt::Key_Home}, Key{Qt::Key_Right, Qt::NoModifier, 2}, Key{Qt::Key_Delete}},
                 "abc", "abc"},
        EditCase{"aBulletIsACharacterLikeAnother", {Typed{"a\u2022b"}, Key{Qt::Key_Left}, Typed{"c"}},
                 "a\u2022cb", "abc"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillane::test
