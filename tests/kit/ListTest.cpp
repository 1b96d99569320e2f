/*
 * Tests of the kit's list pieces: sections, plain lists, rows, the empty state and keyed widgets.
 * Each test builds its widgets, puts them at the top of a window's home through a vertical layout
 * with a stretch below, shows the window, then checks geometry, colours read back from the grabbed
 * window and the reaction to simulated hover and clicks. Expected colours come from the light
 * palette, since KitTest forces the light appearance. Keyed widgets are tested alone, without a
 * window.
 */
#include "KitTestSupport.h"

#include "kit/Children.h"
#include "kit/List.h"
#include "kit/Spinner.h"

#include <QVBoxLayout>

namespace quillane::test {
namespace {

class ListTest : public KitTest {
protected:
    // Resizes before showing so the first layout already has the final size; the stretch below
    // keeps `w` at its preferred height. Call it once per test, since it gives home() its layout.
    void show(QWidget* w, QSize size = {360, 400})
    {
        window.resize(size);
        auto* column = new QVBoxLayout(window.home());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(w);
        column->addStretch(1);
        window.show();
    }

    // Rows are unparented until a layout takes them; n = 0 gives an empty list and titles run "Row
    // 0" to "Row n-1".
    QList<QWidget*> rows(int n)
    {
        QList<QWidget*> out;
        for (int i = 0; i < n; ++i)
            out.append(new VelmoraRow({QStringLiteral("Row %1").arg(i), "subtitle"}));
        return out;
    }

    // Not shown until show() is called, and 800 by 600 until then.
    KitWindow window;
};

TEST_F(ListTest, sectionDrawsALineBetweenNeighboursOnly)
{
    // Each count gets its own host window, so every section starts from an empty home; the
    // expected count is max(0, n - 1), e.g. 3 children give 2 lines and 0 or 1 give none.
    for (int n : {0, 1, 2, 3}) {
        KitWindow host({360, 400});
        auto* section = new VelmoraSection({"Findings"});
        section->setChildren(rows(n));
        auto* column = new QVBoxLayout(host.home());
        column->addWidget(section);
        column->addStretch(1);
        host.show();
        const QList<QRect> lines = section->separatorRects();
        ASSERT_EQ(lines.size(), std::max(0, n - 1)) << n << " children";
        const QRect box = section->boxRect();
        for (const QRect& line : lines) {
            EXPECT_EQ(line.left(), box.left() + 12);
            EXPECT_EQ(line.right(), box.right() - 1) << "up to the box's border";
            EXPECT_EQ(line.height(), 1);
            // The separator is translucent, so the screen shows it composited over the box's group
            // fill.
            EXPECT_COLOR_NEAR(probeAt(section, line.center()), onTop(light().group, light().separator), 1);
            // 6 px in lies before the 12 px inset, where only the group fill shows.
            EXPECT_COLOR_NEAR(probeAt(section, {box.left() + 6, line.top()}), light().group, 1)
                << "the line starts 12 px in";
        }
    }
}

TEST_F(ListTest, sectionFramesItsChildrenUnderItsTitle)
{
    auto* section = new VelmoraSection({"Changes"});
    section->setChildren(rows(2));
    show(section);
    const QRect box = section->boxRect();
    EXPECT_EQ(section->titleLabel()->geometry().left(), 0);
    EXPECT_EQ(section->titleLabel()->contentsRect().left() + section->titleLabel()->x(), 4);
    EXPECT_EQ(box.top(), section->titleLabel()->geometry().bottom() + 1);
    // bottom() is the last row inside the box, so height - bottom - 1 counts the rows below it:
    // 16.
    EXPECT_EQ(section->height() - box.bottom() - 1, 16) << "16 px below";
    EXPECT_EQ(section->titleLabel()->palette().color(QPalette::WindowText), light().textSecondary);
    EXPECT_EQ(section->titleLabel()->font().weight(), 600);
    // The border lies over the screen's background, around the box's fill.
    EXPECT_COLOR_NEAR(probeAt(section, {box.left(), box.center().y()}), onTop(light().content, light().separator), 1);
    EXPECT_COLOR_NEAR(probeAt(section, {box.left() + 1, box.center().y()}), light().group, 1);
}

TEST_F(ListTest, listSeparatesItsRowsAndShowsNothingWhenEmpty)
{
    auto* list = new VelmoraList;
    show(list);
    EXPECT_TRUE(list->separatorRects().isEmpty());
    EXPECT_EQ(list->column()->height(), 0);

    // processEvents lets the layout place the four new rows before the separators are measured.
    list->setChildren(rows(4));
    QApplication::processEvents();
    const QList<QRect> lines = list->separatorRects();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.first().left(), 0);
    EXPECT_EQ(lines.first().width(), list->column()->width());
}

// One row state and the colour expected at (4, 4) of the row, already composited over the content
// background.
struct RowCase {
    const char* name;
    bool selected;
    bool tappable;
    bool hovered;
    std::function<QColor(const VelmoraPalette&)> fill; // over content
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const RowCase& c, std::ostream* os)
{
    *os << c.name;
}

class RowFills : public ListTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowFills, followSelectionAndHover)
{
    const RowCase& c = GetParam();
    // Tappable cases get a no-op action; without one the row gets nullptr, which the table expects
    // to leave it unhovered and with the arrow cursor.
    auto* row = new VelmoraRow({"Films", "", c.selected, c.tappable ? std::function<void()>([] {}) : nullptr});
    show(row);
    hover(row, c.hovered);
    EXPECT_COLOR_NEAR(probeAt(row, {4, 4}), c.fill(light()), 1);
    EXPECT_EQ(row->cursor().shape(), c.tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Hover tints only rows with an action, and selection wins over hover.
INSTANTIATE_TEST_SUITE_P(
    States, RowFills,
    ::testing::Values(
        RowCase{"plain", false, true, false, [](auto& p) { return p.content; }},
        RowCase{"hovered", false, true, true, [](auto& p) { return onTop(p.content, p.hover); }},
        RowCase{"hoveredWithoutAction", false, false, true, [](auto& p) { return p.content; }},
        RowCase{"selected", true, true, false, [](auto& p) { return onTop(p.content, p.selection); }},
        RowCase{"selectedHovered", true, true, true, [](auto& p) { return onTop(p.content, p.selection); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, rowRunsItsActionOnAClickAndIgnoresClicksWithoutOne)
{
    int taps = 0;
    auto* row = new VelmoraRow({"Films", "b3", false, [&] { ++taps; }});
    auto* inert = new VelmoraRow({"Sports", "b4"});
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->addWidget(row);
    column->addWidget(inert);
    show(holder);
    QTest::mouseClick(row, Qt::LeftButton);
    QTest::mouseClick(inert, Qt::LeftButton);
    // Only the row with an action counts the click.
    EXPECT_EQ(taps, 1);

    auto* badge = new QWidget;
    badge->setFixedSize(30, 12);
    row->setTrailing(badge);
    QApplication::processEvents();
    // right() is x + width - 1, so a 12 px inset means width - 13: for a 336 px row the badge's
    // right column is 323.
    EXPECT_EQ(badge->geometry().right(), row->width() - 12 - 1);
    EXPECT_NEAR(badge->geometry().center().y(), row->rect().center().y(), 1);
}

TEST_F(ListTest, emptyStateShowsTheSpinnerAboveTheMessageOnlyWhileBusy)
{
    auto* empty = new VelmoraEmpty({"Signing in…", true});
    show(empty, {300, 200});
    empty->setMinimumHeight(180);
    QApplication::processEvents();
    EXPECT_TRUE(empty->indicator()->isVisible());
    EXPECT_EQ(empty->indicator()->radius(), 10);
    // The message starts 8 px below the spinner's last row.
    EXPECT_EQ(empty->messageLabel()->geometry().top(), empty->indicator()->geometry().bottom() + 1 + 8);
    EXPECT_EQ(empty->messageLabel()->palette().color(QPalette::WindowText), light().textSecondary);
    EXPECT_NEAR(empty->indicator()->geometry().center().x(), empty->width() / 2, 1);

    // Not busy: the spinner hides and the message alone sits in the middle of the 180 px minimum
    // height.
    empty->configure({"No channels match.", false});
    QApplication::processEvents();
    EXPECT_FALSE(empty->indicator()->isVisible());
    EXPECT_EQ(empty->messageLabel()->text(), "No channels match.");
    EXPECT_NEAR(empty->messageLabel()->geometry().center().y(), empty->height() / 2, 1) << "centred";
}

TEST_F(ListTest, keyedWidgetsKeepMakeAndDropByKey)
{
    QWidget parent;
    VelmoraKeyedWidgets<QWidget> keyed;
    int made = 0;
    const auto make = [&](const QString& key) {
        ++made;
        auto* w = new QWidget(&parent);
        w->setObjectName(key);
        return w;
    };
    const QList<QWidget*> first = keyed.sync({"a", "b", "c"}, make);
    QPointer<QWidget> b = first[1];
    // Second sync: "c" and "a" are reused, "d" is made (made goes from 3 to 4), the repeated "a"
    // is dropped and "b" vanishes.
    const QList<QWidget*> second = keyed.sync({"c", "a", "d", "a"}, make);
    EXPECT_EQ(made, 4);
    ASSERT_EQ(second.size(), 3) << "a repeated key shows once";
    EXPECT_EQ(second[0], first[2]);
    EXPECT_EQ(second[1], first[0]);
    EXPECT_EQ(second[2]->objectName(), "d");
    // The vanished widget goes only once deferred deletions are delivered, so they are flushed
    // before checking the guard.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(b.isNull()) << "the widget of a vanished key is deleted";
    // find still returns the widget kept for a key that survived.
    EXPECT_EQ(keyed.find("c"), first[2]);
}

} // namespace
} // namespace quillane::test
