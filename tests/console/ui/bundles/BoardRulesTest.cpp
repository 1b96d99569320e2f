// The board's plain rules: what a drag carries, which slot takes a drop,
// what a click does to the selection.

#include "console/ui/UiPrinting.h"

#include "console/ui/bundles/BoardRules.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

TEST(BoardRules, dragPayload)
{
    const QStringList selection{"c3", "c1", "c2"};
    const struct {
        const char* name;
        QString card;
        QStringList selection;
        QStringList payload;
    } cases[] = {
        {"a selected card carries the selection in its order", "c1", selection, selection},
        {"an unselected card carries itself", "c9", selection, {"c9"}},
        {"nothing selected", "c9", {}, {"c9"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dragPayload(c.card, c.selection), c.payload) << c.name;
}

TEST(BoardRules, slotAcceptance)
{
    const auto inColumn = [](const QString& id) { return id == "a" || id == "b"; };
    const struct {
        const char* name;
        QStringList payload;
        QString card;
        bool accepts;
    } cases[] = {
        {"one card of the column", {"a"}, "b", true},
        {"its own", {"b"}, "b", false},
        {"another column's", {"x"}, "b", false},
        {"two", {"a", "b"}, "c", false},
        {"nothing", {}, "b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slotAccepts(c.payload, c.card, inColumn), c.accepts) << c.name;
    EXPECT_FALSE(slotAccepts({"a"}, "b", nullptr)) << "without a column to ask";
}

TEST(BoardRules, tap)
{
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        QStringList before;
        QStringList after;
    };
    const QStringList several{"b", "a"};
    const Case cases[] = {
        {"plain, unselected", Qt::NoModifier, several, {"c"}},
        {"plain, only selected", Qt::NoModifier, {"a"}, {}},
        {"plain, one of several", Qt::NoModifier, several, {"a"}},
        {"ctrl, unselected", Qt::ControlModifier, several, {"b", "a", "c"}},
        {"ctrl, only selected", Qt::ControlModifier, {"a"}, {}},
        {"meta, one of several", Qt::MetaModifier, several, {"b"}},
        {"shift, unselected", Qt::ShiftModifier, {}, {"c"}},
        {"shift, one of several", Qt::ShiftModifier | Qt::KeypadModifier, several, {"b"}},
    };
    for (const Case& c : cases) {
        const QString id = QString(c.name).contains("unselected") ? "c" : "a";
        EXPECT_EQ(tapSelection(c.before, id, c.modifiers), c.after) << c.name;
    }
}

} // namespace
} // namespace quillane
