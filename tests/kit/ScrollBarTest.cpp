/*
 * Checks the scroll bar look shared by the kit's scrolling views: a list, a sidebar, a table and a
 * five-line text field. Each ScrollCase builds one view with more content than a 180 px height
 * shows and finds its vertical QScrollBar. The parameterised test runs every case in both
 * brightness palettes. It asks the bar's style for the arrow and handle rectangles, then samples a
 * screen grab to compare the handle color with the track.
 */
#include "KitTestSupport.h"

#include "kit/List.h"
#include "kit/ScrollBar.h"
#include "kit/Sidebar.h"
#include "kit/Table.h"
#include "kit/TextField.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

namespace quillane::test {
namespace {

// A kit view holding more than it shows, and its vertical scroll bar.
struct ScrollCase {
    const char* name;
    std::function<QWidget*()> make;
    std::function<QScrollBar*(QWidget*)> bar;
};

// Google Test calls this to name a parameter in failure output.
void PrintTo(const ScrollCase& c, std::ostream* os)
{
    *os << c.name;
}

struct Line {
    QString text;
};

// The controller is static so it outlives each field created from it across all parameter runs. It
// holds 30 identical lines joined by newlines.
TextController& longNotes()
{
    static TextController notes(QStringList(30, QStringLiteral("A line of notes")).join(u'\n'));
    return notes;
}

// Each case pairs a factory with a way to reach its vertical bar. The sidebar and text field reach
// it through a child widget found by type.
const QList<ScrollCase> scrollCases = {
    {"list",
     [] {
         auto* list = new VelmoraList;
         QList<QWidget*> rows;
         for (int i = 0; i < 30; ++i)
             rows.append(new VelmoraRow({QStringLiteral("Row %1").arg(i), "b1", false, [] {}}));
         list->setChildren(rows);
         return list;
     },
     [](QWidget* w) { return static_cast<VelmoraList*>(w)->verticalScrollBar(); }},
    {"sidebar",
     [] {
         QList<VelmoraSidebarItem> items;
         for (int i = 0; i < 30; ++i)
             items.append({QString::number(i), QStringLiteral("Section %1").arg(i), VelmoraGlyph::box, ""});
         return new VelmoraSidebar({items, "", [](const QString&) {}});
     },
     [](QWidget* w) { return w->findChild<VelmoraScrollArea*>()->verticalScrollBar(); }},
    {"table",
     [] {
         auto* table = new VelmoraTable<Line>;
         VelmoraTable<Line>::Config c;
         c.columns = {{.id = "text", .label = "Text", .cell = [](const Line& l) { return VelmoraCell(l.text); }}};
         for (int i = 0; i < 40; ++i)
             c.rows.append({QStringLiteral("line %1").arg(i)});
         c.rowKey = [](const Line& l) { return l.text; };
         table->configure(std::move(c));
         return table;
     },
     [](QWidget* w) { return static_cast<VelmoraTableView*>(w)->verticalScrollBar(); }},
    {"multiLineField",
     [] { return new VelmoraTextField({.controller = &longNotes(), .maxLines = 5, .minLines = 5}); },
     [](QWidget* w) { return w->findChild<QPlainTextEdit*>()->verticalScrollBar(); }},
};

class ScrollBarLooks : public KitTest,
                       public ::testing::WithParamInterface<std::tuple<ScrollCase, VelmoraBrightness>> {};

// Every scrolling kit view has the thin bar without arrow buttons whose
// handle, in textTertiary, stands out from the track in both palettes.
TEST_P(ScrollBarLooks, handleStandsOutFromTheTrack)
{
    // The appearance override switches the whole kit to the palette whose colors the checks
    // expect.
    const auto& [c, brightness] = GetParam();
    VelmoraAppearance::instance()->setOverride(brightness);
    const VelmoraPalette& p = VelmoraPalette::forBrightness(brightness);
    KitWindow window({360, 260});
    auto* column = new QVBoxLayout(window.home());
    QWidget* view = c.make();
    // At 180 px none of the four views fits its content, so the bar must show.
    view->setFixedHeight(180);
    column->addWidget(view);
    column->addStretch(1);
    window.show();
    pumpEvents();

    QScrollBar* bar = c.bar(view);
    ASSERT_TRUE(bar->isVisible()) << "the content does not fit";
    EXPECT_LE(bar->width(), tokens::size::scrollBar);
    // A style option filled from the bar's own range and position lets the style report where it
    // would draw each sub-control.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.pageStep = bar->pageStep();
    for (auto arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
        EXPECT_TRUE(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty());
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    ASSERT_FALSE(handle.isEmpty());
    // The track is sampled 5 px above the bar's bottom. Demanding 10 px of free track below the
    // handle keeps that sample off the handle.
    ASSERT_LT(handle.bottom() + 10, bar->height()) << "track left below the handle";

    const QImage shown = window.window->grab().toImage();
    const auto at = [&](QPoint inBar) { return shown.pixelColor(bar->mapTo(window.window.get(), inBar)); };
    const QColor track = at({bar->width() / 2, bar->height() - 5});
    const QColor knob = at(handle.center());
    // The handle is expected to be textTertiary laid over the track color, within a tolerance of
    // 6.
    EXPECT_COLOR_NEAR(knob, onTop(track, p.textTertiary), 6);
    EXPECT_GE(colorDistance(knob, track), 50) << "handle " << knob.name().toStdString() << " on "
                                              << track.name().toStdString();
}

// inBothAppearances pairs every scroll case with each brightness, and CaseAndAppearanceName names
// each run.
INSTANTIATE_TEST_SUITE_P(EveryScrollingView, ScrollBarLooks, inBothAppearances(scrollCases), CaseAndAppearanceName{});

} // namespace
} // namespace quillane::test
