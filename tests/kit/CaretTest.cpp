#include "KitTestSupport.h"

#include "kit/Caret.h"
#include "kit/TextField.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quillane::test {
namespace {

// A kit editor and where its cursor is drawn, in window coordinates.
struct CaretCase {
    const char* name;
    std::function<QWidget*(TextController*)> make;
};

void PrintTo(const CaretCase& c, std::ostream* os)
{
    *os << c.name;
}

QRect caretInWindow(QWidget* made)
{
    if (auto* line = made->findChild<VelmoraLineEdit*>())
        return line->caretRect().toRect().translated(line->mapTo(line->window(), QPoint(0, 0)));
    if (auto* multi = made->findChild<VelmoraPlainTextEdit*>()) {
        QWidget* viewport = multi->viewport();
        return multi->caretRect().toRect().translated(viewport->mapTo(viewport->window(), QPoint(0, 0)));
    }
    return {};
}

QWidget* editorOf(QWidget* made)
{
    if (auto* line = made->findChild<QLineEdit*>())
        return line;
    return made->findChild<QPlainTextEdit*>();
}

const QList<CaretCase> caretCases = {
    {"textField", [](TextController* c) { return new VelmoraTextField({.controller = c}); }},
    {"obscuredField", [](TextController* c) { return new VelmoraTextField({.controller = c, .obscure = true}); }},
    {"multiLineField",
     [](TextController* c) { return new VelmoraTextField({.controller = c, .maxLines = 4, .minLines = 2}); }},
    {"searchField", [](TextController* c) { return new VelmoraSearchField({.controller = c}); }},
};

class CaretLooks : public KitTest,
                   public ::testing::WithParamInterface<std::tuple<CaretCase, VelmoraBrightness>> {};

// The cursor is 2 px of accent in both palettes (not the toolkit's inverted
// 1 px line), shows only while the field holds the focus, and gives way to
// a selection.
TEST_P(CaretLooks, isTwoPixelsOfAccentWhileFocused)
{
    const auto& [c, brightness] = GetParam();
    VelmoraAppearance::instance()->setOverride(brightness);
    const VelmoraPalette& p = VelmoraPalette::forBrightness(brightness);
    TextController text("Cinema");
    KitWindow window({360, 160});
    auto* column = new QVBoxLayout(window.home());
    QWidget* made = c.make(&text);
    column->addWidget(made);
    column->addStretch(1);
    window.show();

    EXPECT_TRUE(caretInWindow(made).isEmpty()) << "no cursor without the focus";
    made->setFocus(Qt::TabFocusReason);
    QWidget* editor = editorOf(made);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->hasFocus());
    // Between "Ci" and "nema": text on both sides of the cursor.
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Right);
    QTest::keyClick(editor, Qt::Key_Right);
    pumpEvents();

    const QRect caret = caretInWindow(made);
    ASSERT_EQ(caret.width(), 2);
    ASSERT_GE(caret.height(), 10);
    const QImage shown = window.window->grab().toImage();
    const int y = caret.center().y();
    for (int x : {caret.left(), caret.left() + 1})
        EXPECT_COLOR_NEAR(shown.pixelColor(x, y), p.accent, 12) << "column " << x;

    // A selection replaces the cursor.
    QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
    pumpEvents();
    EXPECT_TRUE(caretInWindow(made).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryKitEditor, CaretLooks, inBothAppearances(caretCases), CaseAndAppearanceName{});

} // namespace
} // namespace quillane::test
