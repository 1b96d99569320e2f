// The board's plain rules: what a drag carries, which slot takes a drop,
// what a click does to the selection, what a key does in a column's cards.

#include "console/ui/UiPrinting.h"

#include "console/ui/bundles/BoardRules.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

TEST(BoardRules, dragPayload)
{
    // The selection is deliberately out of id order, so the payload must keep that order rather
    // than sort it.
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
    // A selected card's drag carries the whole selection; any other card's drag carries only that
    // card, even when the selection is empty.
    for (const auto& c : cases)
        EXPECT_EQ(dragPayload(c.card, c.selection), c.payload) << c.name;
}

TEST(BoardRules, slotAcceptance)
{
    // Stands in for the column's membership test: only a and b belong.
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
    // A slot takes a drop only when the payload is exactly one card of its own column and not the
    // slot's own card. Two cards, an empty payload or a foreign card are refused.
    for (const auto& c : cases)
        EXPECT_EQ(slotAccepts(c.payload, c.card, inColumn), c.accepts) << c.name;
    // A null membership test always refuses.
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
    // Order matters: a ctrl-click on an unselected card appends it after b and a.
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
        // The card is picked from the case name: "c" is never in any starting selection, and "a"
        // always is.
        const QString id = QString(c.name).contains("unselected") ? "c" : "a";
        // Plain click on the only selected card clears it; on one of several, it narrows to that
        // card. Ctrl, meta and shift on a selected card remove it, and the keypad flag changes
        // nothing.
        EXPECT_EQ(tapSelection(c.before, id, c.modifiers), c.after) << c.name;
    }
}

TEST(BoardRules, cardKeys)
{
    using Kind = CardKeyAction::Kind;
    // A default-built action is the pass that leaves the key to the card's surroundings.
    const CardKeyAction pass{};
    const auto move = [](qsizetype to) { return CardKeyAction{.kind = Kind::move, .to = to}; };
    // The modifiers a tap carries are the click modifiers that tapSelection then applies.
    const auto tap = [](Qt::KeyboardModifiers m) { return CardKeyAction{.kind = Kind::tap, .tapModifiers = m}; };
    const CardKeyAction menu{.kind = Kind::menu};
    // Empty modifiers, for keys pressed alone.
    const Qt::KeyboardModifiers none;
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        // The current index runs from 0 to 3, and -1 means no current card.
        qsizetype current; // of 4 cards
        CardKeyAction action;
    };
    // Moves clamp to the last card (Down from 3 stays at 3), and ctrl and the keypad flag still
    // move. Shift and alt arrows pass, the alt ones being left to the board's renumbering.
    const Case cases[] = {
        {"down", Qt::Key_Down, none, 1, move(2)},
        {"up", Qt::Key_Up, none, 1, move(0)},
        {"down at the last", Qt::Key_Down, none, 3, move(3)},
        {"home", Qt::Key_Home, none, 2, move(0)},
        {"end", Qt::Key_End, none, 0, move(3)},
        {"ctrl+down moves too", Qt::Key_Down, Qt::ControlModifier, 0, move(1)},
        {"keypad arrow", Qt::Key_Down, Qt::KeypadModifier, 0, move(1)},
        {"shift+down is no move", Qt::Key_Down, Qt::ShiftModifier, 0, pass},
        {"sideways is the board's", Qt::Key_Right, none, 0, pass},
        {"alt+down is the board's renumbering", Qt::Key_Down, Qt::AltModifier, 1, pass},
        {"alt+up with the keypad", Qt::Key_Up, Qt::AltModifier | Qt::KeypadModifier, 1, pass},
        {"space selects as a click", Qt::Key_Space, none, 1, tap(none)},
        {"ctrl+space toggles as a ctrl-click", Qt::Key_Space, Qt::ControlModifier, 1, tap(Qt::ControlModifier)},
        {"shift+space as a shift-click", Qt::Key_Space, Qt::ShiftModifier, 1, tap(Qt::ShiftModifier)},
        {"return selects", Qt::Key_Return, none, 1, tap(none)},
        {"enter selects", Qt::Key_Enter, Qt::KeypadModifier, 1, tap(none)},
        {"ctrl+return is no select", Qt::Key_Return, Qt::ControlModifier, 1, pass},
        {"menu key", Qt::Key_Menu, none, 2, menu},
        {"shift+f10", Qt::Key_F10, Qt::ShiftModifier, 2, menu},
        {"f10 alone", Qt::Key_F10, none, 2, pass},
        {"space without a current card", Qt::Key_Space, none, -1, pass},
        {"menu without a current card", Qt::Key_Menu, none, -1, pass},
        {"down without a current card: the first", Qt::Key_Down, none, -1, move(0)},
        {"tab is the window's", Qt::Key_Tab, none, 1, pass},
        {"escape is the screen's", Qt::Key_Escape, none, 1, pass},
    };
    for (const Case& c : cases) {
        const CardKeyAction got = cardKeyAction(c.key, c.modifiers, c.current, 4);
        // Prints the kind as a number and the target index, so a failing case shows what came
        // back.
        EXPECT_EQ(got, c.action) << c.name << ": got kind " << int(got.kind) << " to " << got.to;
    }
    // With no cards at all, even Down passes, whereas with four cards and none current it moves to
    // 0.
    EXPECT_EQ(cardKeyAction(Qt::Key_Down, none, -1, 0), pass) << "no cards";
}

} // namespace
} // namespace quillane
