// What assistive tools see of the kit's controls: each control's role,
// name, state and actions, the names fields take from their form rows,
// the announcement of a banner or an error that appears, and interfaces
// that stay safe while their controls are destroyed.

#include "AccessibleWalk.h"
#include "KitTestSupport.h"
#include "support/AccessibilityRecorder.h"

#include "kit/Accessible.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Dialog.h"
#include "kit/FocusRing.h"
#include "kit/FormRow.h"
#include "kit/List.h"
#include "kit/Pressable.h"
#include "kit/Menu.h"
#include "kit/Sheet.h"
#include "kit/Sidebar.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillane::test {
namespace {

// Wraps Qt's interface lookup for an object. The result can be null when no interface exists, and
// most tests below dereference it without checking.
QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Returns the Name text of the object's interface, or a placeholder when there is none, so a
// missing interface fails an equality check with a readable value instead of crashing.
QString nameOf(QObject* object)
{
    QAccessibleInterface* i = accessible(object);
    return i ? i->text(QAccessible::Name) : QStringLiteral("(no interface)");
}

// Lists the actions an interface offers, empty when the interface or its action interface is null.
// The set-focus action is removed first, so the tests compare only what a control adds: a labelled
// button reads as just the press action.
QStringList actionsOf(QAccessibleInterface* i)
{
    QStringList names = i && i->actionInterface() ? i->actionInterface()->actionNames() : QStringList();
    names.removeAll(QAccessibleActionInterface::setFocusAction());
    return names;
}

// Runs an action on an interface, press by default. ASSERT_TRUE inside a void helper returns only
// from this helper, so the calling test carries on after that failure.
void press(QAccessibleInterface* i, const QString& action = QAccessibleActionInterface::pressAction())
{
    ASSERT_TRUE(i && i->actionInterface());
    i->actionInterface()->doAction(action);
}

// Fixture whose put helper adds a widget to the window's home page, shows it and lets events run
// before returning it.
class AccessibleTest : public KitWindowTest {
protected:
    template <class W>
    W* put(W* widget)
    {
        // Only the first put creates the vertical layout, so later widgets stack below earlier
        // ones in the order they were put.
        if (!window.home()->layout())
            new QVBoxLayout(window.home());
        window.home()->layout()->addWidget(widget);
        widget->show();
        // Processing events after show lets layout and geometry settle before the test reads
        // rectangles or states.
        QApplication::processEvents();
        return widget;
    }
};

TEST_F(AccessibleTest, aButtonIsNamedByItsLabelElseItsToolTipAndPressesItsAction)
{
    // One counter is shared by every button with a callback, so the later check that it stays at 1
    // proves the busy button's press added nothing.
    int pressed = 0;
    auto* labelled = put(new VelmoraButton({.label = "Save", .onPressed = [&] { ++pressed; }}));
    auto* iconOnly = put(new VelmoraButton({.icon = VelmoraGlyph::refresh, .onPressed = [&] { ++pressed; }}));
    iconOnly->setToolTip("Refresh");
    // The "…" label makes a poor name, so the accessible name set on the widget is checked to win
    // over the label.
    auto* named = put(new VelmoraButton({.label = "…", .onPressed = [] {}}));
    named->setAccessibleName("More actions");
    auto* busy = put(new VelmoraButton({.label = "Save", .busy = true, .onPressed = [&] { ++pressed; }}));

    QAccessibleInterface* save = accessible(labelled);
    EXPECT_EQ(save->role(), QAccessible::Button);
    EXPECT_EQ(save->text(QAccessible::Name), "Save");
    EXPECT_TRUE(save->state().focusable);
    EXPECT_EQ(actionsOf(save), QStringList{QAccessibleActionInterface::pressAction()});
    press(save);
    EXPECT_EQ(pressed, 1);

    EXPECT_EQ(nameOf(iconOnly), "Refresh");
    // The tool tip already serves as the icon-only button's name, so the Description is expected
    // to stay empty and the text is not spoken twice.
    EXPECT_EQ(accessible(iconOnly)->text(QAccessible::Description), "") << "the tool tip is not read twice";
    EXPECT_EQ(nameOf(named), "More actions");

    QAccessibleInterface* waiting = accessible(busy);
    EXPECT_TRUE(waiting->state().busy);
    EXPECT_TRUE(waiting->state().disabled);
    EXPECT_TRUE(actionsOf(waiting).isEmpty());
    // The busy button must still expose an action interface, because press asserts one, yet ignore
    // the press, so the counter stays at 1.
    press(waiting);
    EXPECT_EQ(pressed, 1) << "a busy button cannot be pressed";

    // Configuring with only a label leaves onPressed empty, so this one call both renames the
    // button and removes its action. The interface fetched earlier is reused to show it tracks the
    // live widget.
    labelled->configure({.label = "Saved"});
    EXPECT_EQ(save->text(QAccessible::Name), "Saved") << "the name follows the label";
    EXPECT_TRUE(actionsOf(save).isEmpty()) << "a button without its action offers none";
}

// The switch and the checkbox report their value, and toggling them asks
// the owner for the opposite one, as a click does.
TEST_F(AccessibleTest, switchesAndCheckboxesAreCheckableAndToggleThroughTheOwner)
{
    // asked records each value the controls request from their owner. The controls do not flip
    // themselves; they ask.
    QList<bool> asked;
    const auto ask = [&](bool v) { asked << v; };
    auto* sw = put(new VelmoraSwitch({true, "Catch-up", ask}));
    auto* box = put(new VelmoraCheckbox({false, "Acknowledge", ask}));
    // With an empty callback there is no owner to ask, and the test expects the checkbox to read
    // as disabled and offer no actions.
    auto* inert = put(new VelmoraCheckbox({true, "Locked", {}}));
    // Created with an empty label and placed in a form row, so its name must come from the row's
    // label "Visible".
    auto* unlabelled = new VelmoraSwitch({false, "", ask});
    put(new VelmoraFormRow({"Visible", "", 120}, unlabelled));

    struct Case {
        QWidget* control;
        QAccessible::Role role;
        const char* name;
        bool checked;
    };
    // The switch reports the Button role and the checkbox reports CheckBox; both must be
    // checkable. For example, the switch starts true, so toggling it must ask for false.
    const Case cases[] = {{sw, QAccessible::Button, "Catch-up", true},
                          {box, QAccessible::CheckBox, "Acknowledge", false},
                          {unlabelled, QAccessible::Button, "Visible", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* i = accessible(c.control);
        EXPECT_EQ(i->role(), c.role);
        EXPECT_EQ(i->text(QAccessible::Name), c.name);
        EXPECT_TRUE(i->state().checkable);
        EXPECT_EQ(bool(i->state().checked), c.checked);
        // Cleared for each case, so each toggle is checked to ask exactly once, for the opposite
        // of the state it reported.
        asked.clear();
        press(i, QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(asked, QList<bool>{!c.checked});
    }
    // Toggling only asked the owner, so the switch still reads true until the owner configures it
    // with false.
    sw->configure({false, "Catch-up", ask});
    EXPECT_FALSE(accessible(sw)->state().checked) << "the state follows the owner's value";

    QAccessibleInterface* locked = accessible(inert);
    EXPECT_TRUE(locked->state().disabled);
    EXPECT_TRUE(actionsOf(locked).isEmpty());
}

TEST_F(AccessibleTest, aSegmentedControlIsAGroupOfRadioButtons)
{
    QList<int> chosen;
    // Options are value and label pairs. The chosen value 2 puts the check on the segment at index
    // 1, "Add-on".
    auto* segmented = new VelmoraSegmented<int>({{{1, "Base"}, {2, "Add-on"}, {3, "Films"}}, 2,
                                                 [&](const int& v) { chosen << v; }});
    put(new VelmoraFormRow({"Kind", "", 120}, segmented));

    QAccessibleInterface* group = accessible(segmented);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Kind");
    // The assertion stops the loop from reading children that do not exist.
    ASSERT_EQ(group->childCount(), 3);
    const char* names[] = {"Base", "Add-on", "Films"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        QAccessibleInterface* segment = group->child(i);
        ASSERT_TRUE(segment);
        EXPECT_EQ(segment->role(), QAccessible::RadioButton);
        EXPECT_EQ(segment->text(QAccessible::Name), names[i]);
        EXPECT_EQ(bool(segment->state().checked), i == 1);
        EXPECT_EQ(segment->parent(), group);
        EXPECT_EQ(group->indexOfChild(segment), i);
        // Asking again must return the same pointer, so tools can compare parts by identity.
        EXPECT_EQ(group->child(i), segment) << "the same part each time";
        const QRect r = segmented->segmentRect(i);
        // segmentRect is in widget coordinates while the interface rect is global, so only the
        // top-left is mapped and the size is kept.
        EXPECT_EQ(segment->rect(), QRect(segmented->mapToGlobal(r.topLeft()), r.size()));
        // Hit testing at the segment's centre must find that segment, which ties childAt to the
        // same geometry as rect.
        EXPECT_EQ(group->childAt(segment->rect().center().x(), segment->rect().center().y()), segment);
    }
    // Pressing the third segment passes its value, 3, to the callback.
    press(group->child(2));
    EXPECT_EQ(chosen, QList<int>{3});

    // Two options, value 1 and no callback: the child count follows the options, the first segment
    // reads checked, and without a callback the segments offer no actions.
    segmented->configure({{{1, "Base"}, {2, "Add-on"}}, 1, {}});
    EXPECT_EQ(group->childCount(), 2);
    EXPECT_TRUE(group->child(0)->state().checked);
    EXPECT_TRUE(actionsOf(group->child(1)).isEmpty()) << "a disabled control's segments do nothing";
}

// A segmented control is one Tab stop, as a group of radio buttons is: Tab
// lands on the chosen segment (the ring lies around it and tools hear it
// focused), the arrows, Home and End choose as a click does, and Tab leaves
// in one step.
TEST_F(AccessibleTest, aSegmentedControlIsOneTabStopOnItsChosenSegment)
{
    const QList<std::pair<int, QString>> kinds = {{1, "Base"}, {2, "Add-on"}, {3, "Films"}};
    QList<int> asked;
    auto* before = put(new VelmoraButton({.label = "Before", .onPressed = [] {}}));
    // Created empty and configured below, once take exists, because take itself refers to
    // segmented.
    auto* segmented = put(new VelmoraSegmented<int>);
    auto* after = put(new VelmoraButton({.label = "After", .onPressed = [] {}}));
    // The owner takes every choice and pushes it back, as screens do.
    std::function<void(const int&)> take = [&](const int& v) {
        asked << v;
        segmented->configure({kinds, v, take});
    };
    segmented->configure({kinds, 2, take});
    pumpEvents();
    // The recorder starts after the first configure and pump, so it logs only what focus and the
    // keys below cause.
    AccessibilityRecorder log;

    // Where the focus is: the control, the part tools last heard focused,
    // and the segment the ring surrounds alone.
    const auto expectFocusOn = [&](int index) {
        EXPECT_EQ(QApplication::focusWidget(), segmented);
        const QList<AccessibilityRecorder::Heard> focus = log.heard(QAccessible::Focus);
        ASSERT_FALSE(focus.isEmpty());
        EXPECT_EQ(focus.last().role, QAccessible::RadioButton);
        EXPECT_EQ(focus.last().name, kinds.at(index).second);
        EXPECT_TRUE(focus.last().focused);
        // The control's focus child must be the interface of the segment tools heard focused.
        EXPECT_EQ(accessible(segmented)->focusChild(), accessible(segmented)->child(index));
        ASSERT_EQ(VelmoraFocusRing::ringedControl(), segmented);
        for (int i = 0; i < kinds.size(); ++i) {
            // The ring's outer rectangle must contain the focused segment's rectangle and no other
            // segment's, so it surrounds that segment alone.
            EXPECT_EQ(VelmoraFocusRing::outerRect().contains(QRectF(segmented->segmentRect(i))), i == index)
                << "segment " << i;
        }
    };

    before->setFocus(Qt::TabFocusReason);
    pumpEvents();
    // Events from focusing the Before button are dropped, so the Tab check sees only the segmented
    // control gaining focus.
    log.clear();
    QTest::keyClick(before, Qt::Key_Tab);
    pumpEvents();
    {
        SCOPED_TRACE("Tab");
        // The value is 2, index 1, so Tab lands on "Add-on".
        expectFocusOn(1);
    }

    struct KeyCase {
        Qt::Key key;
        std::optional<int> asks; // none: the key asks for nothing
        int focused;
    };
    // Traced from index 1: Right asks 3 and focuses index 2; Right at the end asks nothing; Left
    // asks 2; Home asks 1 at index 0; Left at the start asks nothing; End asks 3; Up acts as Left
    // and Down as Right.
    const KeyCase keys[] = {
        {Qt::Key_Right, 3, 2}, {Qt::Key_Right, std::nullopt, 2}, {Qt::Key_Left, 2, 1}, {Qt::Key_Home, 1, 0},
        {Qt::Key_Left, std::nullopt, 0}, {Qt::Key_End, 3, 2},  {Qt::Key_Up, 2, 1},    {Qt::Key_Down, 3, 2},
    };
    for (const KeyCase& k : keys) {
        // Names the pressed key in failure output.
        SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
        asked.clear();
        QTest::keyClick(segmented, k.key);
        pumpEvents();
        // Two empty lists are not compared: Qt's == hands their null data to
        // memcmp, which the undefined-behaviour checker refuses.
        if (k.asks)
            EXPECT_EQ(asked, QList<int>{*k.asks});
        else
            EXPECT_TRUE(asked.isEmpty()) << asked.size();
        expectFocusOn(k.focused);
    }

    // One Tab moves focus from the control to After rather than through each segment.
    QTest::keyClick(segmented, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << "Tab leaves the control in one step";
}

TEST_F(AccessibleTest, aSelectIsAComboBoxShowingItsValueAndOpeningItsMenu)
{
    QList<QString> chosen;
    // Each option pairs a stored value with a shown label, so the value "ed" is reported as
    // "Editor".
    const QList<std::pair<QString, QString>> roles = {{"adm", "Administrator"}, {"ed", "Editor"}};
    auto* inRow = new VelmoraSelect<QString>(
        {.options = roles, .value = QString("ed"), .onChanged = [&](const QString& v) { chosen << v; }});
    put(new VelmoraFormRow({"Role", "", 120}, inRow));
    // Outside a form row and with no value, this select is named by its placeholder and its Value
    // text is empty.
    auto* alone = put(new VelmoraSelect<QString>(
        {.options = roles, .onChanged = [&](const QString& v) { chosen << v; }, .placeholder = "Any role"}));
    // A choice in a bar, after a label of its own rather than in a form row.
    auto* bar = put(new QWidget);
    auto* barLayout = new QHBoxLayout(bar);
    // The trailing spaces in the label's text are absent from the expected name "Carriage".
    // setBuddy ties the label to the select, and the label wins over the placeholder.
    auto* barLabel = new VelmoraLabel("Carriage  ");
    auto* labelled = new VelmoraSelect<QString>({.options = roles, .placeholder = "Choose"});
    barLabel->setBuddy(labelled);
    barLayout->addWidget(barLabel);
    barLayout->addWidget(labelled);

    QAccessibleInterface* role = accessible(inRow);
    EXPECT_EQ(role->role(), QAccessible::ComboBox);
    EXPECT_EQ(role->text(QAccessible::Name), "Role");
    EXPECT_EQ(role->text(QAccessible::Value), "Editor");
    EXPECT_EQ(nameOf(alone), "Any role");
    EXPECT_EQ(nameOf(labelled), "Carriage") << "named by its label, not by its placeholder";
    EXPECT_EQ(accessible(alone)->text(QAccessible::Value), "");

    // The show-menu action opens the options as a menu panel on the navigator's top route.
    press(role, QAccessibleActionInterface::showMenuAction());
    pumpEvents();
    // Guards against an empty navigator, so a menu that failed to open fails the assertion instead
    // of crashing.
    auto* panel = window.navigator->top() ? window.navigator->top()->findChild<VelmoraMenuPanel*>() : nullptr;
    ASSERT_TRUE(panel);
    QAccessibleInterface* menu = accessible(panel);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    ASSERT_EQ(menu->childCount(), 2);
    EXPECT_EQ(menu->child(0)->role(), QAccessible::MenuItem);
    EXPECT_EQ(menu->child(0)->text(QAccessible::Name), "Administrator");
    // The menu's parent interface is the barrier behind it, named "Close menu".
    EXPECT_EQ(menu->parent()->text(QAccessible::Name), "Close menu");
    // Pressing a menu item passes the option's value ("adm") to onChanged, not its label.
    press(menu->child(0));
    pumpEvents();
    EXPECT_EQ(chosen, QList<QString>{"adm"});
    EXPECT_EQ(window.navigator->top(), nullptr) << "choosing closes the menu";
}

TEST_F(AccessibleTest, menuSeparatorsAndNotesCannotBePressed)
{
    int runs = 0;
    // Builds an enabled item, a separator and a disabled note, shown at a fixed point with width
    // 180.
    showVelmoraMenu(window.home(),
                    {{.label = "Copy id", .onSelected = [&] { ++runs; }},
                     VelmoraMenuItem::makeSeparator(),
                     {.label = "Managed elsewhere", .enabled = false}},
                    QPoint(10, 10), 180, {});
    pumpEvents();
    auto* panel = window.navigator->top()->findChild<VelmoraMenuPanel*>();
    ASSERT_TRUE(panel);
    QAccessibleInterface* menu = accessible(panel);
    EXPECT_EQ(menu->child(1)->role(), QAccessible::Separator);
    EXPECT_TRUE(menu->child(2)->state().disabled);
    EXPECT_TRUE(actionsOf(menu->child(1)).isEmpty());
    EXPECT_TRUE(actionsOf(menu->child(2)).isEmpty());
    // The menu's parent is the barrier; pressing it dismisses the menu without running any item.
    press(menu->parent());
    pumpEvents();
    EXPECT_EQ(window.navigator->top(), nullptr) << "the barrier's press closes the menu";
    EXPECT_EQ(runs, 0);
}

// A field's editor holds the focus and the text: it is named by the form
// row's label, else by the placeholder; the owner's name wins; the error
// is its description. Qt's own interface edits the text.
TEST_F(AccessibleTest, textFieldsAreNamedByTheirFormRowElseTheirPlaceholder)
{
    // Each field binds a TextController. label starts as "Films", which the editor must report as
    // its Value.
    TextController label("Films");
    TextController notes;
    TextController search;
    auto* inRow = new VelmoraTextField({.controller = &label, .placeholder = "b5"});
    auto* row = put(new VelmoraFormRow({"Label", "", 120}, inRow));
    auto* multi = put(new VelmoraTextField({.controller = &notes, .placeholder = "Notes", .maxLines = 4}));
    auto* searchField = put(new VelmoraSearchField({.controller = &search, .placeholder = "Search channels"}));
    // owned shares the notes controller with multi; only its name is under test.
    auto* owned = put(new VelmoraTextField({.controller = &notes, .placeholder = "b5"}));
    owned->setAccessibleName("Start");
    // Reapplying the same config after setAccessibleName checks that configuring does not
    // overwrite the owner's name with the placeholder.
    owned->configure(owned->config());

    // The text lives in the inner line edit, so name, value and editing are checked on its
    // interface rather than the field's.
    QAccessibleInterface* editor = accessible(inRow->lineEdit());
    EXPECT_EQ(editor->role(), QAccessible::EditableText);
    EXPECT_EQ(editor->text(QAccessible::Name), "Label");
    EXPECT_EQ(editor->text(QAccessible::Value), "Films");
    ASSERT_TRUE(editor->editableTextInterface());
    // Offset 5 is the end of "Films", so inserting through Qt's editable text interface gives
    // "Films One".
    editor->editableTextInterface()->insertText(5, " One");
    EXPECT_EQ(inRow->lineEdit()->text(), "Films One");
    EXPECT_EQ(nameOf(inRow), "Label");
    // The field wrapper also reads "Label" but is not focusable, leaving focus to the line edit.
    EXPECT_FALSE(accessible(inRow)->state().focusable) << "the editor inside takes the focus";

    EXPECT_EQ(nameOf(multi->textEdit()), "Notes");
    EXPECT_EQ(nameOf(searchField->lineEdit()), "Search channels");
    EXPECT_EQ(nameOf(owned->lineEdit()), "Start");

    // Reconfiguring the row with a new label renames the editor interface that was fetched
    // earlier.
    row->configure({"Bundle label", "", 120});
    EXPECT_EQ(editor->text(QAccessible::Name), "Bundle label") << "a new label renames the field";

    // The error becomes the editor's Description and also the name of the error label.
    inRow->setError("A label is required.");
    EXPECT_EQ(editor->text(QAccessible::Description), "A label is required.");
    EXPECT_EQ(nameOf(inRow->errorLabel()), "A label is required.");
}

TEST_F(AccessibleTest, theSearchFieldsClearButtonIsAButtonWhileTheFieldHoldsText)
{
    TextController search;
    QStringList changes;
    auto* field = put(new VelmoraSearchField(
        {.controller = &search, .placeholder = "Search channels", .onChanged = [&](const QString& t) { changes << t; }}));
    // clearButton scans the field's children for the first one with the Button role and returns
    // null when there is none.
    QAccessibleInterface* iface = accessible(field);
    const auto clearButton = [&]() -> QAccessibleInterface* {
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface* c = iface->child(i);
            if (c && c->role() == QAccessible::Button)
                return c;
        }
        return nullptr;
    };
    EXPECT_EQ(clearButton(), nullptr) << "an empty field shows no clear button";

    // Typing makes the field non-empty, which is what brings the clear button into the children.
    QTest::keyClicks(field->lineEdit(), "news");
    QAccessibleInterface* clear = clearButton();
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->text(QAccessible::Name), "Clear search");
    // The clear button is expected as the field's last child.
    EXPECT_EQ(iface->indexOfChild(clear), iface->childCount() - 1);
    EXPECT_EQ(clear->parent(), iface);
    EXPECT_EQ(iface->childAt(clear->rect().center().x(), clear->rect().center().y()), clear);
    EXPECT_EQ(actionsOf(clear), QStringList{QAccessibleActionInterface::pressAction()});
    // With the button present, the walk over the field must report no problems.
    EXPECT_TRUE(walkAccessible(field).problems.isEmpty());

    // Pressing empties the controller and reports the empty text through onChanged.
    press(clear);
    EXPECT_EQ(search.text(), "");
    EXPECT_EQ(changes.last(), "");
    EXPECT_EQ(clearButton(), nullptr) << "the button goes with the text";
    // The interface held from before the press now answers as invalid, since its button has gone.
    EXPECT_FALSE(clear->isValid());
}

TEST_F(AccessibleTest, sidebarEntriesAreSelectableItemsThatSelectWhenPressed)
{
    QStringList selected;
    // Each item is an id, a title, a glyph and a count text. "channels" starts selected, and
    // onSelect only records ids.
    auto* sidebar = put(new VelmoraSidebar({{{"channels", "Channels", VelmoraGlyph::television, "128"},
                                             {"bundles", "Bundles", VelmoraGlyph::stack, ""}},
                                            "channels",
                                            [&](const QString& id) { selected << id; }}));
    EXPECT_EQ(accessible(sidebar)->role(), QAccessible::List);
    QAccessibleInterface* channels = accessible(sidebar->row("channels"));
    QAccessibleInterface* bundles = accessible(sidebar->row("bundles"));
    EXPECT_EQ(channels->role(), QAccessible::ListItem);
    EXPECT_EQ(channels->text(QAccessible::Name), "Channels");
    // The count "128" is read as the entry's description.
    EXPECT_EQ(channels->text(QAccessible::Description), "128");
    EXPECT_TRUE(channels->state().selectable);
    EXPECT_TRUE(channels->state().selected);
    EXPECT_FALSE(bundles->state().selected);
    // Pressing asks the owner to select "bundles" but changes nothing itself, so the states are
    // checked only after the reconfigure.
    press(bundles);
    EXPECT_EQ(selected, QStringList{"bundles"});

    // Same items and callback, with only the selected id changed.
    sidebar->configure({sidebar->config().items, "bundles", sidebar->config().onSelect});
    EXPECT_TRUE(bundles->state().selected) << "the selection follows the owner";
    EXPECT_FALSE(channels->state().selected);
}

TEST_F(AccessibleTest, listRowsAreItemsNamedByTheirTitle)
{
    int taps = 0;
    // Built with true and a tap callback. The test expects this row to read as selected and to run
    // the callback when pressed.
    auto* tappable = put(new VelmoraRow({"Films", "b3 · 300–349", true, [&] { ++taps; }}));
    // Only a title and an empty subtitle, with no callback, so the row must offer no actions and
    // not be selectable.
    auto* plain = put(new VelmoraRow({"Channel c12 has no number", ""}));
    QAccessibleInterface* films = accessible(tappable);
    EXPECT_EQ(films->role(), QAccessible::ListItem);
    EXPECT_EQ(films->text(QAccessible::Name), "Films");
    EXPECT_EQ(films->text(QAccessible::Description), "b3 · 300–349");
    EXPECT_TRUE(films->state().selected);
    press(films);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(actionsOf(accessible(plain)).isEmpty());
    EXPECT_FALSE(accessible(plain)->state().selectable);
}

// A plain widget that VelmoraPressable makes clickable (a group's header)
// is a button named by the texts and badges it shows.
TEST_F(AccessibleTest, aPressableWidgetIsAButtonNamedByWhatItShows)
{
    int presses = 0;
    auto* header = new QWidget;
    (new VelmoraPressable(header))->setAction([&] { ++presses; });
    auto* row = new QHBoxLayout(header);
    row->addWidget(new VelmoraBadge({"Warning", VelmoraTone::warning}));
    row->addWidget(new VelmoraLabel("NO_LOGO"));
    auto* hidden = new VelmoraLabel("hidden");
    row->addWidget(hidden);
    // Hidden children are left out of the composed name, which joins the visible badge and label
    // texts with ", ".
    hidden->hide();
    put(header);

    QAccessibleInterface* i = accessible(header);
    EXPECT_EQ(i->role(), QAccessible::Button);
    EXPECT_EQ(i->text(QAccessible::Name), "Warning, NO_LOGO");
    EXPECT_EQ(nameOf(header->findChild<VelmoraBadge*>()), "Warning");
    press(i);
    EXPECT_EQ(presses, 1);
    // An explicit accessible name replaces the composed one on the same interface.
    header->setAccessibleName("Warnings: no logo");
    EXPECT_EQ(i->text(QAccessible::Name), "Warnings: no logo");
}

// A banner is a notification that reads as its text: tools hear it when it
// shows, whether by itself or with what holds it, and again when its text
// changes while shown, through the events Qt's desktop bridge forwards
// (it drops alerts). So is a field's new error.
TEST_F(AccessibleTest, bannersAndErrorsAreHeardWhenTheyShowAndWhenTheirTextChanges)
{
    auto* holder = put(new QWidget);
    // The banner sits in a holder that is hidden before recording starts, so its first show comes
    // with its holder.
    auto* banner = new VelmoraBanner({"Wrong password.", VelmoraTone::danger});
    (new QVBoxLayout(holder))->addWidget(banner);
    holder->hide();
    pumpEvents();
    AccessibilityRecorder log;

    QAccessibleInterface* i = accessible(banner);
    EXPECT_EQ(i->role(), QAccessible::Notification);
    EXPECT_EQ(i->text(QAccessible::Name), "Wrong password.");
    // With no child interfaces, the text is read only from the banner's own name.
    EXPECT_EQ(i->childCount(), 0) << "the text is read once";

    // Heard: (event, role, name) about the banner.
    const auto heard = [&](QAccessible::Event type) {
        // Formats each event heard about the banner as its role in hexadecimal and its name, the
        // same form as the prefix built next.
        QStringList said;
        for (const AccessibilityRecorder::Heard& h : log.heard(type, banner))
            said << QStringLiteral("%1 %2").arg(int(h.role), 0, 16).arg(h.name);
        return said;
    };
    // Prefix for expected entries: the Notification role in hexadecimal, then a space.
    const QString notification = QString::number(int(QAccessible::Notification), 16) + " ";

    // Showing the holder shows the banner with it, and exactly one ObjectShow for the banner is
    // expected.
    holder->show();
    EXPECT_EQ(heard(QAccessible::ObjectShow), QStringList{notification + "Wrong password."}) << "shown with its page";
    banner->hide();
    log.clear();
    banner->show();
    EXPECT_EQ(heard(QAccessible::ObjectShow), QStringList{notification + "Wrong password."}) << "shown by itself, once";

    log.clear();
    // Configuring with the same text while shown must send no new show event.
    banner->configure({"Wrong password.", VelmoraTone::danger});
    EXPECT_TRUE(heard(QAccessible::ObjectShow).isEmpty()) << "the same text is not heard again";
    // A new text while shown sends both NameChanged and ObjectShow, so tools announce it again.
    banner->configure({"The account is locked.", VelmoraTone::danger});
    EXPECT_EQ(heard(QAccessible::NameChanged), QStringList{notification + "The account is locked."});
    EXPECT_EQ(heard(QAccessible::ObjectShow), QStringList{notification + "The account is locked."});

    banner->hide();
    log.clear();
    // Changes made while the banner is hidden send neither event.
    banner->configure({"Hidden text.", VelmoraTone::danger});
    EXPECT_TRUE(heard(QAccessible::ObjectShow).isEmpty()) << "a hidden banner says nothing";
    EXPECT_TRUE(heard(QAccessible::NameChanged).isEmpty());

    TextController text;
    auto* field = put(new VelmoraTextField({.controller = &text}));
    // The first error is set before the log is cleared, so the check below counts only the change:
    // one ObjectShow from the error label, carrying the new text.
    field->setError("A label is required.");
    log.clear();
    field->setError("A name is required.");
    ASSERT_EQ(log.heard(QAccessible::ObjectShow, field->errorLabel()).size(), 1);
    EXPECT_EQ(log.heard(QAccessible::ObjectShow, field->errorLabel()).at(0).name, "A name is required.");
}

TEST_F(AccessibleTest, sheetsAndDialogsAreModalDialogsNamedByTheirTitle)
{
    // The builder ignores its handle and returns a sheet with a title, a subtitle and width 440;
    // the result callback ignores the outcome.
    showVelmoraSheet<bool>(
        window.home(),
        [](VelmoraSheetHandle<bool>) {
            auto* sheet = new VelmoraSheet({"Edit Films", "b3 · 300–349", 440});
            sheet->setContent(new QWidget);
            return sheet;
        },
        [](std::optional<bool>) {});
    pumpEvents();
    // The sheet's route is on top of the navigator, and its interface must be a modal dialog named
    // by the sheet's title.
    VelmoraRoute* sheetPage = window.navigator->top();
    ASSERT_TRUE(sheetPage);
    QAccessibleInterface* page = accessible(sheetPage);
    EXPECT_EQ(page->role(), QAccessible::Dialog);
    EXPECT_EQ(page->text(QAccessible::Name), "Edit Films");
    EXPECT_EQ(page->text(QAccessible::Description), "b3 · 300–349");
    EXPECT_TRUE(page->state().modal);
    // Unlike a menu's barrier, a sheet's barrier offers no press action.
    EXPECT_TRUE(actionsOf(page).isEmpty()) << "the barrier of a sheet does nothing";

    showVelmoraConfirm(window.home(), "Delete Films?", "It cannot be undone.", [](bool) {});
    pumpEvents();
    VelmoraRoute* dialogPage = window.navigator->top();
    // The confirm dialog pushes a new route above the sheet.
    ASSERT_NE(dialogPage, sheetPage);
    EXPECT_EQ(nameOf(dialogPage), "Delete Films?");
    EXPECT_EQ(accessible(dialogPage)->role(), QAccessible::Dialog);
    auto* panel = dialogPage->findChild<VelmoraDialogPanel*>();
    ASSERT_TRUE(panel);
    // The panel inside reads as an alert message whose description is the body text.
    EXPECT_EQ(accessible(panel)->role(), QAccessible::AlertMessage);
    EXPECT_EQ(accessible(panel)->text(QAccessible::Description), "It cannot be undone.");
    // The test expects the button at index 1 to be named "Delete".
    EXPECT_EQ(nameOf(panel->buttons().at(1)), "Delete");
}

// The walk that the gallery and screen tests run finds what a screen
// reader could not announce: a focusable anonymous widget ("filler") and
// an icon-only button without a name.
TEST_F(AccessibleTest, theWalkReportsControlsWithoutARoleOrAName)
{
    // A plain widget given Tab focus has no name for a screen reader, so the walk must flag it.
    auto* filler = put(new QWidget);
    filler->setFocusPolicy(Qt::TabFocus);
    // Icon only, with no tool tip or name: the second problem the walk must report.
    put(new VelmoraButton({.icon = VelmoraGlyph::refresh, .onPressed = [] {}}));
    put(new VelmoraButton({.label = "Save", .onPressed = [] {}}));
    // This button has no callback and is named by its tool tip, so it must not add to the two
    // problems.
    put(new VelmoraButton({.icon = VelmoraGlyph::refresh}))->setToolTip("Disabled and named");
    const AccessibleWalk walk = walkAccessible(window.window.get());
    EXPECT_EQ(walk.problems.size(), 2) << walk.problems.join("\n").toStdString();
    // Named entries have the form "0x", the role in hexadecimal, a space, then the name.
    EXPECT_TRUE(walk.named.contains(QStringLiteral("0x%1 Save").arg(int(QAccessible::Button), 0, 16)));
}

// An interface that a tool asks while its control is being destroyed
// (past the control's own destructor, before Qt drops the interface)
// answers as invalid and reads nothing; painted parts go with their
// control.
TEST_F(AccessibleTest, interfacesAnswerSafelyWhileTheirControlsAreDestroyed)
{
    // Defaults mark each field as not asked, so a slot that never ran fails every check below.
    struct Seen {
        bool valid = true;
        QString name{"(not asked)"};
        bool invalidState = false;
        QStringList actions{"(not asked)"};
    };
    // Connected before the interface exists, so that it runs before Qt's
    // cache deletes the interface on the same notice.
    const auto askWhenDestroyed = [](QWidget* control, Seen* seen) {
        // A shared slot for the interface pointer, filled after connecting and read when destroyed
        // fires.
        auto held = std::make_shared<QAccessibleInterface*>(nullptr);
        // destroyed is emitted after the control's own destructor has run, so the interface is
        // asked about an object that is partly torn down.
        QObject::connect(control, &QObject::destroyed, [held, seen] {
            QAccessibleInterface* i = *held;
            seen->valid = i->isValid();
            seen->name = i->text(QAccessible::Name);
            seen->invalidState = i->state().invalid;
            seen->actions = actionsOf(i);
        });
        return held;
    };
    auto* segmented = new VelmoraSegmented<int>({{{1, "Base"}, {2, "Films"}}, 1, [](const int&) {}});
    auto* toggle = new VelmoraSwitch({true, "Catch-up", [](bool) {}});
    auto* button = new VelmoraButton({.label = "Save", .onPressed = [] {}});
    auto* banner = new VelmoraBanner({"Saved.", VelmoraTone::success});
    Seen seen[5];
    auto toggleHeld = askWhenDestroyed(toggle, &seen[0]);
    auto buttonHeld = askWhenDestroyed(button, &seen[1]);
    auto bannerHeld = askWhenDestroyed(banner, &seen[2]);
    // Two connections on the segmented control: this one asks the group, the next asks its first
    // segment, both filled in below.
    auto group = askWhenDestroyed(segmented, &seen[3]);
    auto segment = askWhenDestroyed(segmented, &seen[4]);
    // put runs after every connect, so these slots precede any connection Qt makes when the
    // interfaces are created.
    for (QWidget* w : std::initializer_list<QWidget*>{segmented, toggle, button, banner})
        put(w);
    *toggleHeld = accessible(toggle);
    *buttonHeld = accessible(button);
    *bannerHeld = accessible(banner);
    *group = accessible(segmented);
    *segment = (*group)->child(0);
    // The segment's id is kept to check afterwards that Qt's registry no longer holds it.
    const QAccessible::Id segmentId = QAccessible::uniqueId(*segment);
    ASSERT_TRUE((*segment)->isValid());

    delete toggle;
    delete button;
    delete banner;
    // Each delete fires that control's slots, which fill the matching Seen entries.
    delete segmented;
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.valid);
        EXPECT_EQ(s.name, "");
        EXPECT_TRUE(s.invalidState);
        EXPECT_TRUE(s.actions.isEmpty());
    }
    // Looking up the kept id must return null once the control is gone, showing its painted parts
    // are unregistered with it.
    EXPECT_EQ(QAccessible::accessibleInterface(segmentId), nullptr) << "the parts go with their control";
}

} // namespace
} // namespace quillane::test
