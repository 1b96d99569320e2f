#include "KitTestSupport.h"

#include "kit/Button.h"
#include "kit/FocusRing.h"
#include "kit/List.h"
#include "kit/Sidebar.h"
#include "kit/Table.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace quillane::test {
namespace {

// A focusable control as a screen holds it: `make` builds what goes into
// the window, `control` finds the control in it.
struct FocusCase {
    const char* name;
    std::function<QWidget*()> make;
    std::function<QWidget*(QWidget*)> control = [](QWidget* w) { return w; };
};

void PrintTo(const FocusCase& c, std::ostream* os)
{
    *os << c.name;
}

TextController& sharedText()
{
    static TextController text("Cinema One");
    return text;
}

VelmoraButton* button(VelmoraButtonKind kind)
{
    return new VelmoraButton({.label = "Save", .kind = kind, .onPressed = [] {}});
}

struct Person {
    QString name;
};

const QList<FocusCase> focusCases = {
    {"primaryButton", [] { return button(VelmoraButtonKind::primary); }},
    {"secondaryButton", [] { return button(VelmoraButtonKind::secondary); }},
    {"destructiveButton", [] { return button(VelmoraButtonKind::destructive); }},
    {"plainButton", [] { return button(VelmoraButtonKind::plain); }},
    {"textField", [] { return new VelmoraTextField({.controller = &sharedText()}); }},
    {"multiLineField",
     [] { return new VelmoraTextField({.controller = &sharedText(), .maxLines = 4, .minLines = 2}); }},
    {"searchField", [] { return new VelmoraSearchField({.controller = &sharedText()}); }},
    {"switchOn", [] { return new VelmoraSwitch({true, "Catch-up", [](bool) {}}); }},
    {"switchOff", [] { return new VelmoraSwitch({false, "Catch-up", [](bool) {}}); }},
    {"checkboxOn", [] { return new VelmoraCheckbox({true, "Acknowledge", [](bool) {}}); }},
    {"checkboxOff", [] { return new VelmoraCheckbox({false, "Acknowledge", [](bool) {}}); }},
    {"segmented",
     [] { return new VelmoraSegmented<int>({{{1, "Base"}, {2, "Add-on"}, {3, "Films"}}, 2, [](const int&) {}}); }},
    {"selectedSidebarEntry",
     [] {
         return new VelmoraSidebar({{{"channels", "Channels", VelmoraGlyph::television, "12"},
                                     {"bundles", "Bundles", VelmoraGlyph::stack, ""}},
                                    "channels",
                                    [](const QString&) {}});
     },
     [](QWidget* w) -> QWidget* { return static_cast<VelmoraSidebar*>(w)->row("channels"); }},
    {"sidebarEntry",
     [] {
         return new VelmoraSidebar({{{"channels", "Channels", VelmoraGlyph::television, "12"},
                                     {"bundles", "Bundles", VelmoraGlyph::stack, ""}},
                                    "channels",
                                    [](const QString&) {}});
     },
     [](QWidget* w) -> QWidget* { return static_cast<VelmoraSidebar*>(w)->row("bundles"); }},
    {"listRow",
     [] {
         auto* list = new VelmoraList;
         list->setChildren({new VelmoraRow({"Basic", "b1", false, [] {}}), new VelmoraRow({"Films", "b3", false, [] {}})});
         return list;
     },
     [](QWidget* w) -> QWidget* { return w->findChildren<VelmoraRow*>().at(0); }},
    {"selectedListRow",
     [] {
         auto* list = new VelmoraList;
         list->setChildren({new VelmoraRow({"Basic", "b1", true, [] {}}), new VelmoraRow({"Films", "b3", false, [] {}})});
         return list;
     },
     [](QWidget* w) -> QWidget* { return w->findChildren<VelmoraRow*>().at(0); }},
    {"table",
     [] {
         auto* table = new VelmoraTable<Person>;
         VelmoraTable<Person>::Config c;
         c.columns = {{.id = "name", .label = "Name", .cell = [](const Person& p) { return VelmoraCell(p.name); }}};
         c.rows = {{"ana"}, {"ben"}};
         c.rowKey = [](const Person& p) { return p.name; };
         c.onSelectionChanged = [](const VelmoraKeySet&) {};
         table->configure(std::move(c));
         return table;
     }},
};

class FocusRingLooks : public KitTest,
                       public ::testing::WithParamInterface<std::tuple<FocusCase, VelmoraBrightness>> {};

// Keyboard focus shows as a 2 px accent ring on every focusable control,
// whatever its fill, in both palettes: the ring's pixels change visibly and
// show the accent, and they lie outside the control's own look (for
// edge-to-edge rows and tables, just inside their edge).
TEST_P(FocusRingLooks, focusedDiffersVisiblyFromUnfocused)
{
    const auto& [c, brightness] = GetParam();
    VelmoraAppearance::instance()->setOverride(brightness);
    const VelmoraPalette& p = VelmoraPalette::forBrightness(brightness);

    KitWindow window({420, 200});
    auto* column = new QVBoxLayout(window.home());
    column->setContentsMargins(16, 16, 16, 16);
    QWidget* made = c.make();
    column->addWidget(made, 1);
    auto* elsewhere = new QLineEdit;
    column->addWidget(elsewhere);
    window.show();
    QWidget* control = c.control(made);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->focusPolicy() & Qt::TabFocus, 0) << "the control takes the focus from Tab";

    elsewhere->setFocus(Qt::TabFocusReason);
    pumpEvents();
    EXPECT_EQ(VelmoraFocusRing::ringedControl(), nullptr) << "a plain field shows no kit ring";
    const QImage before = window.window->grab().toImage();

    control->setFocus(Qt::TabFocusReason);
    pumpEvents();
    ASSERT_EQ(VelmoraFocusRing::ringedControl(), control);
    const QRectF outer = VelmoraFocusRing::outerRect();
    const QImage after = window.window->grab().toImage();

    // The middle of the ring's left and top sides, 1 px into the 2 px band.
    const QPoint left = control->mapTo(window.window.get(), QPointF(outer.left() + 1, outer.center().y()).toPoint());
    const QPoint top = control->mapTo(window.window.get(), QPointF(outer.center().x(), outer.top() + 1).toPoint());
    for (const QPoint& at : {left, top}) {
        SCOPED_TRACE(testing::Message() << "at " << at.x() << "," << at.y());
        EXPECT_COLOR_NEAR(after.pixelColor(at), p.accent, 24);
        EXPECT_GE(colorDistance(after.pixelColor(at), before.pixelColor(at)), 60)
            << "unfocused " << before.pixelColor(at).name().toStdString();
    }

    // Focus that moves on takes the ring along.
    elsewhere->setFocus(Qt::TabFocusReason);
    pumpEvents();
    EXPECT_EQ(VelmoraFocusRing::ringedControl(), nullptr);
    EXPECT_EQ(window.window->grab().toImage().pixelColor(left), before.pixelColor(left));
}

INSTANTIATE_TEST_SUITE_P(EveryFocusableControl, FocusRingLooks, inBothAppearances(focusCases), CaseAndAppearanceName{});

using FocusRingTest = KitWindowTest;

// A ring inside a scrolling view never paints outside it: a field scrolled
// half out of view has its ring cut at the view's edge.
TEST_F(FocusRingTest, isClippedByTheScrollingViewThatHoldsTheControl)
{
    auto* list = new VelmoraList;
    QList<QWidget*> fields;
    for (int i = 0; i < 8; ++i)
        fields.append(new VelmoraTextField({.controller = &sharedText()}));
    list->setChildren(fields);
    list->setParent(window.home());
    list->setGeometry(40, 40, 300, 90);
    list->show();
    pumpEvents();
    auto* field = static_cast<VelmoraTextField*>(fields.at(0));
    field->setFocus(Qt::TabFocusReason);
    pumpEvents();
    ASSERT_EQ(VelmoraFocusRing::ringedControl(), field);
    QWidget* ring = window.window->findChild<QWidget*>(QStringLiteral("velmora-focus-ring"));
    ASSERT_NE(ring, nullptr);
    const QRect viewport(list->viewport()->mapTo(window.window.get(), QPoint(0, 0)), list->viewport()->size());
    const QRect shown(ring->mapTo(window.window.get(), QPoint(0, 0)), ring->size());
    EXPECT_TRUE(viewport.contains(shown)) << "ring " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                          << shown.height();
}

// The ring lies over its control: a layout pass around the control that
// leaves it in place paints the control no more (a table would paint all
// its rows again), while one that moves the control takes the ring along.
TEST_F(FocusRingTest, aLayoutPassRepaintsTheRingedControlOnlyWhenItMoves)
{
    auto* column = new QVBoxLayout(window.home());
    auto* control = button(VelmoraButtonKind::primary);
    column->addWidget(control);
    column->addStretch(1);
    pumpEvents();
    control->setFocus(Qt::TabFocusReason);
    pumpEvents();
    ASSERT_EQ(VelmoraFocusRing::ringedControl(), control);
    QWidget* ring = window.window->findChild<QWidget*>(QStringLiteral("velmora-focus-ring"));
    ASSERT_NE(ring, nullptr);
    const QRect placed = ring->geometry();

    PaintCount paints(control);
    QCoreApplication::postEvent(control, new QEvent(QEvent::LayoutRequest));
    QCoreApplication::postEvent(window.home(), new QEvent(QEvent::LayoutRequest));
    pumpEvents();
    EXPECT_EQ(paints.paints, 0);

    column->insertSpacing(0, 40);
    pumpEvents();
    EXPECT_EQ(ring->geometry(), placed.translated(0, 40));
    EXPECT_TRUE(ring->isVisible());
}

// Rows and sidebar entries with an action are reached by Tab and run their
// action from the keyboard, as a click does; without one they take no focus.
TEST_F(FocusRingTest, rowsAndEntriesActivateFromTheKeyboard)
{
    int taps = 0;
    auto* row = new VelmoraRow({"Basic", "b1", false, [&] { ++taps; }});
    auto* inert = new VelmoraRow({"Films", "b3", false, {}});
    QStringList chosen;
    auto* sidebar = new VelmoraSidebar(
        {{{"channels", "Channels", VelmoraGlyph::television, ""}}, "", [&](const QString& id) { chosen << id; }});
    auto* column = new QVBoxLayout(window.home());
    column->addWidget(row);
    column->addWidget(inert);
    column->addWidget(sidebar);
    pumpEvents();

    EXPECT_EQ(inert->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(inert->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(row->cursor().shape(), Qt::PointingHandCursor);
    row->setFocus(Qt::TabFocusReason);
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(row, key);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(taps, 4);

    QWidget* entry = sidebar->row("channels");
    entry->setFocus(Qt::TabFocusReason);
    QTest::keyClick(entry, Qt::Key_Space);
    EXPECT_EQ(chosen, QStringList{"channels"});
}

} // namespace
} // namespace quillane::test
