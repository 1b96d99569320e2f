#include "KitTestSupport.h"

#include "kit/FormRow.h"

#include <QClipboard>
#include <QVBoxLayout>

namespace quillane::test {
namespace {

using IdentifierTextTest = KitTest;

// Whether `label` paints anything in its first line to the right of `x`.
bool inkRightOf(VelmoraSelectableText* label, int x)
{
    const QColor background = Qt::white;
    QImage image(label->size(), QImage::Format_ARGB32);
    image.fill(background);
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const int lineHeight = label->fontMetrics().height();
    for (int y = 0; y < lineHeight; ++y) {
        for (int px = x; px < image.width(); ++px) {
            if (colorDistance(image.pixelColor(px, y), background) > 60)
                return true;
        }
    }
    return false;
}

// An identifier fills each line and breaks where the line is full; prose
// breaks after the hyphen. Both keep the text as given.
TEST_F(IdentifierTextTest, anIdentifierBreaksWhereTheLineIsFullNotAtItsHyphen)
{
    const QString id = QStringLiteral("exp-42-abcdefghijklmnopqrstuvwxyz");
    for (bool anywhere : {true, false}) {
        SCOPED_TRACE(anywhere ? "identifier" : "prose");
        VelmoraSelectableText label({.text = id, .style = {VelmoraTextRole::body}, .breakAnywhere = anywhere});
        const QFontMetrics metrics = label.fontMetrics();
        const int width = metrics.horizontalAdvance(QStringLiteral("exp-42-abcdefghij"));
        label.resize(width, label.heightForWidth(width));
        EXPECT_EQ(inkRightOf(&label, metrics.horizontalAdvance(QStringLiteral("exp-42-")) + 4), anywhere);
        EXPECT_EQ(label.text(), id);
    }
}

TEST_F(IdentifierTextTest, copiesTheIdentifierExactly)
{
    KitWindow window({300, 120});
    const QString command = QStringLiteral("quillane-pull --export exp-42 --target /srv/line-up");
    auto* label = new VelmoraSelectableText({.text = command, .breakAnywhere = true});
    auto* column = new QVBoxLayout(window.home());
    column->addWidget(label);
    window.show();
    label->setFocus();
    QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(label->selectedText(), command);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), command);

    // Rebuilt with the same text, the selection stays.
    label->configure({.text = command, .breakAnywhere = true});
    EXPECT_EQ(label->selectedText(), command);
}

} // namespace
} // namespace quillane::test
