/*
 * Tests the kit's form controls under a 400×200 window fixture: switch, checkbox, segmented
 * control, form row, toggles in narrow room and selectable text. The switch and checkbox share one
 * template check, because both follow a controlled pattern: every click or key only asks the
 * owner's callback for a new value, and only configure changes what they show. Pixel probes
 * compare painted colours against the light palette, and layout checks read positions mapped into
 * the row or the window. Each test builds its own layout on the fixture window's home widget.
 */
#include "KitTestSupport.h"

#include "kit/FormRow.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"

#include <QVBoxLayout>

namespace quillane::test {
namespace {

// Gives each test a fresh window that is destroyed with the fixture.
class FormControlsTest : public KitTest {
protected:
    // Shows `w` at its own width, left-aligned, with a stretch below so it keeps its hinted
    // height.
    void show(QWidget* w)
    {
        auto* column = new QVBoxLayout(window.home());
        column->addWidget(w, 0, Qt::AlignLeft);
        column->addStretch(1);
        window.show();
    }

    // Shows `row` across the window's whole width, at its top.
    void showRow(QWidget* row)
    {
        // Zero margins make the row's x and y offsets equal the row's own layout, which the
        // form-row tests rely on.
        auto* column = new QVBoxLayout(window.home());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(row);
        column->addStretch(1);
        window.show();
    }

    KitWindow window{QSize(400, 200)};
};

// The switch and the checkbox share their contract: every way of flipping
// them asks the owner for the opposite value and changes nothing itself;
// without a callback nothing reacts and the label is greyed.
template <typename Control>
void checkControlledFlip(std::function<void(QWidget*)> show, std::function<QRect(Control*)> part)
{
    // Runs both starting values, so the requested value is checked in each direction.
    for (bool value : {false, true}) {
        QList<bool> asked;
        auto* control = new Control({value, "Catch-up", [&](bool v) { asked << v; }});
        show(control);
        // Three ways of flipping: clicking the switch or box itself, clicking the label, and
        // pressing Space with the focus.
        QTest::mouseClick(control, Qt::LeftButton, {}, part(control).center());
        QTest::mouseClick(control, Qt::LeftButton, {}, control->labelWidget()->geometry().center());
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Space);
        // All three requests carry the opposite of the starting value, because the control's own
        // value never changes in between.
        EXPECT_EQ(asked, QList<bool>(3, !value));
        EXPECT_EQ(control->value(), value) << "the control never changes its own value";
        // An enabled control draws its label in the palette's normal text colour.
        EXPECT_EQ(control->labelWidget()->palette().color(QPalette::WindowText), VelmoraPalette::light().text);

        // The owner pushes the new value back.
        auto config = control->config();
        // Pushing the new value through configure is the only thing that changes it.
        config.value = !value;
        control->configure(config);
        EXPECT_EQ(control->value(), !value);
        // Deleted before the next round, so only one control sits in the window at a time.
        delete control;
    }

    // An empty callback makes the control disabled and unfocusable; the clicks and Space leave its
    // value true and grey the label.
    auto* inert = new Control({true, "Catch-up", {}});
    show(inert);
    QTest::mouseClick(inert, Qt::LeftButton, {}, part(inert).center());
    QTest::mouseClick(inert, Qt::LeftButton, {}, inert->labelWidget()->geometry().center());
    QTest::keyClick(inert, Qt::Key_Space);
    EXPECT_FALSE(inert->isEnabled());
    EXPECT_EQ(inert->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(inert->value());
    EXPECT_EQ(inert->labelWidget()->palette().color(QPalette::WindowText), VelmoraPalette::light().textTertiary);
}

TEST_F(FormControlsTest, switchAsksForTheOppositeValueAndNeverFlipsItself)
{
    auto* column = new QVBoxLayout(window.home());
    window.show();
    checkControlledFlip<VelmoraSwitch>(
        [&](QWidget* w) { column->addWidget(w); w->show(); QApplication::processEvents(); },
        [](VelmoraSwitch* s) { return s->switchRect(); });
}

TEST_F(FormControlsTest, checkboxAsksForTheOppositeValueAndNeverTicksItself)
{
    auto* column = new QVBoxLayout(window.home());
    window.show();
    checkControlledFlip<VelmoraCheckbox>(
        [&](QWidget* w) { column->addWidget(w); w->show(); QApplication::processEvents(); },
        [](VelmoraCheckbox* c) { return c->boxRect(); });
}

TEST_F(FormControlsTest, switchShowsItsValueInTheAccentColour)
{
    auto* on = new VelmoraSwitch({true, "", [](bool) {}});
    auto* off = new VelmoraSwitch({false, "", [](bool) {}});
    auto* column = new QVBoxLayout(window.home());
    column->addWidget(on);
    column->addWidget(off);
    window.show();
    // 42×26, so y = 13 is the track's vertical middle.
    EXPECT_EQ(on->switchRect().size(), QSize(42, 26));
    // Left of the knob when on, right of it when off: the track.
    const QPoint leftOfTrack(8, 13);
    const QPoint rightOfTrack(34, 13);
    EXPECT_COLOR_NEAR(probeAt(on, leftOfTrack), light().accent, 2);
    EXPECT_COLOR_NEAR(probeAt(off, rightOfTrack), onTop(light().control, light().selectionInactive), 2);
    EXPECT_COLOR_NEAR(probeAt(on, rightOfTrack), QColor(Qt::white), 2) << "the knob";
}

// Explicit values, where 99 belongs to no segment, stand in for a wire value the control was not
// given.
enum class Kind { base = 1, addon = 2, films = 3, unlisted = 99 };

TEST_F(FormControlsTest, segmentedReportsTheChosenValueAndShowsOnlyWhatItIsGiven)
{
    const QList<std::pair<Kind, QString>> kinds = {{Kind::base, "Base"}, {Kind::addon, "Add-on"}, {Kind::films, "Films"}};
    QList<Kind> asked;
    auto* control = new VelmoraSegmented<Kind>({kinds, Kind::addon, [&](const Kind& k) { asked << k; }});
    show(control);
    // Add-on is the second pair, so its index is 1.
    EXPECT_EQ(control->indexConfig().selected, 1);
    // Clicking segment 2 asks for films and segment 1 asks for add-on; Left from index 1 asks for
    // index 0, base.
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(2).center());
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(1).center());
    control->setFocus(Qt::TabFocusReason);
    QTest::keyClick(control, Qt::Key_Left);
    EXPECT_EQ(asked, (QList<Kind>{Kind::films, Kind::addon, Kind::base}));
    EXPECT_EQ(control->indexConfig().selected, 1) << "it never selects by itself";

    // A value outside the segments (an unlisted wire value) selects none,
    // and the thumb is not drawn: every segment shows the track.
    auto config = control->config();
    // A value that matches no segment gives the index −1, and no thumb is drawn.
    config.value = Kind::unlisted;
    control->configure(config);
    EXPECT_EQ(control->indexConfig().selected, -1);
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
        const QRect r = control->segmentRect(i);
        // 4 px in and 3 px down lands inside where a thumb would be, so the probe reads the track
        // colour.
        EXPECT_COLOR_NEAR(probeAt(control, {r.left() + 4, r.top() + 3}),
                          onTop(light().content, light().selectionInactive), 3)
            << "segment " << i;
    }
}

TEST_F(FormControlsTest, segmentedWithoutCallbackIsHalfOpaqueAndIgnoresThePointer)
{
    QList<int> asked;
    auto* enabled = new VelmoraSegmented<int>({{{1, "Base"}, {2, "Films"}}, 1, [&](const int& v) { asked << v; }});
    // An empty callback disables the control, so clicks ask for nothing.
    auto* inert = new VelmoraSegmented<int>({{{1, "Base"}, {2, "Films"}}, 1, {}});
    auto* column = new QVBoxLayout(window.home());
    column->addWidget(enabled, 0, Qt::AlignLeft);
    column->addWidget(inert, 0, Qt::AlignLeft);
    window.show();
    QTest::mouseClick(inert, Qt::LeftButton, {}, inert->segmentRect(1).center());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(inert->isEnabled());
    // The thumb of the selected segment: white when enabled, half of it over
    // the content when not.
    const QPoint inThumb = inert->segmentRect(0).topLeft() + QPoint(4, 3);
    EXPECT_COLOR_NEAR(probeAt(enabled, inThumb), QColor(Qt::white), 2);
    // Disabled, the track's colour and the white thumb are each drawn at half alpha, so the
    // expected pixel is built from both layers; the tolerance is 8 rather than 2.
    const QColor track = onTop(light().content, alphaScaled(light().selectionInactive, 0.5));
    EXPECT_COLOR_NEAR(probeAt(inert, inThumb), onTop(track, alphaScaled(Qt::white, 0.5)), 8);
}

TEST_F(FormControlsTest, formRowLaysOutLabelFieldAndHelp)
{
    TextController value;
    auto* field = new VelmoraTextField({.controller = &value});
    // The third value, 120, is where the field starts; the label ends 10 px before it and the help
    // sits below the field.
    auto* row = new VelmoraFormRow({"LCN to", "Empty or 0 = open ended.", 120}, field);
    showRow(row);
    const QRect label = row->labelWidget()->geometry();
    const QPoint labelInRow = row->labelWidget()->mapTo(row, QPoint(0, 0));
    // The field's top sits 5 px down and the label 5 px lower still; the help starts 3 px below
    // the field's bottom.
    EXPECT_EQ(field->mapTo(row, QPoint(0, 0)), QPoint(120, 5));
    EXPECT_EQ(labelInRow.y(), 5 + 5);
    EXPECT_EQ(labelInRow.x() + label.width(), 120 - 10);
    EXPECT_TRUE(row->labelWidget()->alignment().testFlag(Qt::AlignRight));
    EXPECT_EQ(row->helpLabel()->mapTo(row, QPoint(0, 0)).y(), 5 + field->height() + 3);
    EXPECT_EQ(row->labelWidget()->palette().color(QPalette::WindowText), light().textSecondary);

    // An empty help text hides the help label.
    row->configure({"LCN to", "", 120});
    EXPECT_FALSE(row->helpLabel()->isVisible());
}

TEST_F(FormControlsTest, formRowsKeepOneLabelEdgeAndOneFieldEdgeWhateverTheFieldsWidth)
{
    window.resize({700, 400});
    TextController name;
    auto* column = new QVBoxLayout(window.home());
    column->setContentsMargins(0, 0, 0, 0);
    struct Row {
        const char* label;
        QWidget* field;
        const char* help;
    };
    auto* narrow = new QWidget;
    narrow->setFixedSize(120, 24);
    auto* capped = new QWidget;
    capped->setMaximumWidth(260);
    capped->setMinimumHeight(20);
    const Row rows[] = {
        {"Name", new VelmoraTextField({.controller = &name}), ""},
        {"Status", narrow, ""},
        {"Catch-up", new VelmoraSwitch({true, "", [](bool) {}}), ""},
        {"Carriage class", new VelmoraCheckbox({false, "Must carry", [](bool) {}}), "With help below."},
        {"Fee model", capped, "A capped field with help."},
    };
    QList<VelmoraFormRow*> made;
    for (const Row& r : rows) {
        // Every row gets the same 150, so labels end at 140 and fields start at 150, whatever
        // their size policy.
        made.append(new VelmoraFormRow({r.label, r.help, 150}, r.field));
        column->addWidget(made.last());
    }
    column->addStretch(1);
    window.show();
    for (VelmoraFormRow* row : made) {
        SCOPED_TRACE(row->config().label.toStdString());
        VelmoraLabel* label = row->labelWidget();
        EXPECT_EQ(label->mapTo(window.home(), QPoint(label->width(), 0)).x(), 150 - 10) << "labels share a right edge";
        EXPECT_EQ(row->child()->mapTo(window.home(), QPoint(0, 0)).x(), 150) << "fields share a left edge";
    }
    // A growing field takes the rest of the width, 700 − 150 = 550; a fixed field keeps 120 and a
    // capped one stops at its maximum of 260.
    EXPECT_EQ(rows[0].field->width(), 700 - 150) << "a field that can grow takes the column";
    EXPECT_EQ(narrow->width(), 120);
    EXPECT_EQ(capped->width(), 260);
}

// A field whose text wraps onto more lines than its size hint has, at the
// column's width, gets all of them.
TEST_F(FormControlsTest, formRowGivesAWrappedFieldEveryLine)
{
    window.resize({400, 400});
    auto* note = new VelmoraLabel(QString("39,549 devices hold this package (34,422 active, 1,082 suspended, 4,045 "
                                          "dormant); ")
                                      .repeated(3),
                                  {VelmoraTextRole::secondary});
    note->setWordWrap(true);
    showRow(new VelmoraFormRow({"Devices", "", 150}, note));
    // The row leaves 400 − 150 = 250 for the note.
    ASSERT_EQ(note->width(), 400 - 150);
    ASSERT_GT(note->heightForWidth(note->width()), note->sizeHint().height()) << "wraps beyond its hint";
    // The row gives the note at least its height for that width, not just its size-hint height.
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
}

// A switch or checkbox with a label longer than its room takes the room
// and no more, so that its label ends in "…" rather than past the edge.
TEST_F(FormControlsTest, togglesNarrowerThanTheirLabelsStayInTheirRoom)
{
    window.resize({200, 100});
    const QString label = "Discovery Pack  (Add-on, 12 channels, every one of them in HD)";
    auto* box = new VelmoraCheckbox({false, label, [](bool) {}});
    auto* toggle = new VelmoraSwitch({true, label, [](bool) {}});
    auto* both = new QWidget;
    auto* column = new QVBoxLayout(both);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(box);
    column->addWidget(toggle);
    showRow(both);
    for (QWidget* control : {static_cast<QWidget*>(box), static_cast<QWidget*>(toggle)}) {
        SCOPED_TRACE(control->metaObject()->className());
        // The label alone makes each toggle's hint wider than the 200 px window.
        ASSERT_GT(control->sizeHint().width(), 200);
        EXPECT_EQ(control->width(), 200);
        const VelmoraLabel* text = control->findChild<VelmoraLabel*>();
        ASSERT_TRUE(text);
        // The toggle is cut to the window's width, so its label gets less than its hint and
        // elides.
        EXPECT_LT(text->width(), text->sizeHint().width());
        EXPECT_TRUE(text->isElided()) << "a label narrower than its text is drawn ending in \"…\"";
    }
    // With room to spare a toggle keeps its own width.
    window.resize({900, 100});
    QApplication::processEvents();
    EXPECT_EQ(box->width(), box->sizeHint().width());
}

TEST_F(FormControlsTest, selectableTextKeepsTheSelectionForAnEqualText)
{
    auto* text = new VelmoraSelectableText({"deploy.sh console-pull exp-42", {VelmoraTextRole::body}});
    show(text);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    // Characters 0 to 8 are "deploy.sh".
    text->setSelection(0, 9);
    ASSERT_EQ(text->selectedText(), "deploy.sh");
    // Setting the same text keeps the selection; a different text replaces the text and clears the
    // selection.
    text->configure({"deploy.sh console-pull exp-42", {VelmoraTextRole::body}});
    EXPECT_EQ(text->selectedText(), "deploy.sh");
    text->configure({"deploy.sh console-pull exp-43", {VelmoraTextRole::body}});
    EXPECT_EQ(text->text(), "deploy.sh console-pull exp-43");
    EXPECT_EQ(text->selectedText(), "");
}

} // namespace
} // namespace quillane::test
