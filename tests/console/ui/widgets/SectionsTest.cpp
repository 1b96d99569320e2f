/*
 * Tests two small form pieces: a fact row that shows a label and its value, and a heading that
 * opens a group of form fields.
 */
#include "console/ui/widgets/Sections.h"

#include "kit/KitTestSupport.h"

#include <QLayout>

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

using SectionsTest = KitTest;

TEST_F(SectionsTest, FactRowShowsItsValueAsSelectableTextOrADash)
{
    struct Case {
        QString value;
        QString shown;
    };
    // An empty value shows as a dash. Markup is shown as typed because the value is plain text.
    for (const Case& c : {Case{"Thor 7 (1 W)", "Thor 7 (1 W)"}, Case{"", "-"}, Case{"<b>x</b>", "<b>x</b>"}}) {
        SCOPED_TRACE(c.value.toStdString());
        FactRow row("Satellite", c.value);
        EXPECT_EQ(row.labelWidget()->text(), "Satellite");
        // A row built from a label and a value has a label width of 150.
        EXPECT_EQ(row.config().labelWidth, 150);
        EXPECT_EQ(row.valueText()->text(), c.shown);
        EXPECT_EQ(row.valueText()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(row.valueText()->textInteractionFlags() & Qt::TextSelectableByMouse);
        // configure replaces the text of an existing row.
        row.configure("Satellite", "changed");
        EXPECT_EQ(row.valueText()->text(), "changed");
    }
}

TEST_F(SectionsTest, FormHeadingIsAHeadlineWithSpaceAboveAndBelow)
{
    FormHeading heading("Technical");
    EXPECT_EQ(heading.label()->text(), "Technical");
    EXPECT_EQ(heading.label()->recipe().role, VelmoraTextRole::headline);
    // The heading has 16 pixels of space above it, 4 below, and none at the sides.
    EXPECT_EQ(heading.layout()->contentsMargins(), QMargins(0, 16, 0, 4));
}

} // namespace
} // namespace quillane::test
