#pragma once
// Names from the server that read as something else when they are not
// isolated, or when the direction controls in them act: direction
// overrides, and a name that starts in a right-to-left script. With what a
// listing must show of them: each an isolated run with its direction
// controls marked, and the listing's own text still left to right.

#include "console/ui/widgets/ServerText.h"
#include "kit/Text.h"

#include <QList>
#include <QString>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace quillane::test {

struct HostileName {
    const char* what;
    QString name;
};

inline const HostileName hostileNames[] = {
    {"an override that turns the extension", QStringLiteral("Invoice\u202Egpj.exe")},
    {"an override closed inside the name", QStringLiteral("\u202Eenilnoc\u202C Sports")},
    {"a name that starts in Arabic", QStringLiteral("\u0642\u0646\u0627\u0629 News 24")},
};

// What a listing shows of `name`: its direction controls as marks.
inline QString shownName(const QString& name)
{
    return markedControls(name);
}

// Whether every occurrence of `name` in `text` is a run of its own
// (FIRST STRONG ISOLATE, the name, POP DIRECTIONAL ISOLATE).
inline ::testing::AssertionResult isolatedIn(const QString& text, const QString& name)
{
    const QString run = isolate(name);
    if (text.contains(run) && text.count(name) == text.count(run))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not isolated in: " << text.toStdString();
}

// Whether `text` reads left to right as the console's own text does: its
// first strong character outside an isolated run is not right to left.
inline ::testing::AssertionResult readsLeftToRight(const QString& text)
{
    if (!text.isRightToLeft())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "flips to right to left: " << text.toStdString();
}

// Whether no direction control acts in `text`: the only ones left are
// isolates, each closed by its own POP DIRECTIONAL ISOLATE.
inline ::testing::AssertionResult actsOnNothing(const QString& text)
{
    int open = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x2066 || u == 0x2067 || u == 0x2068)
            ++open;
        else if (u == 0x2069 && open > 0)
            --open;
        else if (isDirectionControl(u))
            return ::testing::AssertionFailure()
                   << "U+" << QString::number(u, 16).toStdString() << " acts in: " << text.toStdString();
    }
    if (open != 0)
        return ::testing::AssertionFailure() << "an isolate left open in: " << text.toStdString();
    return ::testing::AssertionSuccess();
}

// Where each character of `text` is drawn on one line, as a label lays it
// out (the direction taken from the text).
inline QList<qreal> drawnAt(const QString& text)
{
    QFont font = VelmoraText::base();
    font.setPixelSize(13);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    QList<qreal> xs;
    for (int i = 0; i < text.size(); ++i)
        xs.append(line.cursorToX(i));
    return xs;
}

// Whether the characters of `text` from `from` on, but for the direction
// controls (which take no room), are drawn left to right in their order.
inline ::testing::AssertionResult drawnInOrder(const QString& text, qsizetype from = 0)
{
    const QList<qreal> xs = drawnAt(text);
    qreal last = -1;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (isDirectionControl(text.at(i).unicode()))
            continue;
        if (xs[i] < last)
            return ::testing::AssertionFailure() << "drawn out of order at " << i << ": " << text.toStdString();
        last = xs[i];
    }
    return ::testing::AssertionSuccess();
}

} // namespace quillane::test
