// How a secret editor reads a change of its bullets back into the secret.

#include "kit/FieldEditor.h"

#include <gtest/gtest.h>

namespace quillane::test {
namespace {

using kitfield::BulletEdit;

// Builds the text a secret editor would show: each '*' in `pattern` becomes
// VelmoraSecretEdit::bullet and every other character stays, so "*ab*" reads bullet, a, b, bullet.
QString shown(const char* pattern)
{
    // '*' stands for a bullet, anything else for itself.
    QString text = QString::fromUtf8(pattern);
    text.replace(u'*', VelmoraSecretEdit::bullet);
    return text;
}

// One user edit: `before` bullets were shown and `after` is the editor's new text. `cursor` and
// `anchor` are where the selection ended up, and `typed` is passed on as given. `edit` holds the
// expected start, removed and inserted counts.
struct EditedCase {
    const char* name;
    qsizetype before;
    const char* after;
    qsizetype cursor;
    qsizetype anchor;
    qsizetype typed;
    BulletEdit edit;
};

TEST(BulletEditTest, aUsersEditStartsAtTheAnchorOrTheCursorAndKeepsWhatFollowsTheCursor)
{
    // Traced: "pasted over a selection" has 6 bullets before and 5 after, with the cursor at 4, so
    // one character after the cursor is kept. The edit starts at anchor 1, removes 6 - 1 - 1 = 4
    // and inserts 3.
    const EditedCase cases[] = {
        {"typed at the end", 3, "****", 4, 3, 1, {3, 0, 1}},
        {"typed in the middle", 4, "*****", 2, 1, 1, {1, 0, 1}},
        {"pasted over a selection", 6, "*****", 4, 1, 3, {1, 4, 3}},
        {"backspace", 4, "***", 1, 2, -1, {1, 1, 0}},
        {"delete", 4, "***", 1, 1, -1, {1, 1, 0}},
        {"a selection removed", 6, "**", 1, 1, -1, {1, 4, 0}},
        {"everything before the cursor removed", 5, "**", 0, 3, -1, {0, 3, 0}},
        {"an input method replaced the character before", 4, "****", 4, 4, 1, {3, 1, 1}},
        {"text that came as itself", 2, "*ab*", 3, 1, -1, {1, 0, 2}},
        {"a cursor out of range", 2, "***", 9, 9, -1, {2, 0, 1}},
    };
    for (const EditedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BulletEdit e = kitfield::editedBullets(c.before, shown(c.after), c.cursor, c.anchor, c.typed);
        EXPECT_EQ(e.start, c.edit.start);
        EXPECT_EQ(e.removed, c.edit.removed);
        EXPECT_EQ(e.inserted, c.edit.inserted);
    }
}

struct ReplacedCase {
    const char* name;
    qsizetype before;
    const char* after;
    BulletEdit edit;
};

TEST(BulletEditTest, aWholeChangeKeepsTheBulletsItStartsAndEndsWith)
{
    // With no cursor, only matching bullets at both ends are kept. "**abc**" over 4 bullets keeps
    // two at each end and inserts 3, while "***" over a single bullet can keep just that one and
    // inserts 2.
    const ReplacedCase cases[] = {
        {"cleared", 5, "", {0, 5, 0}},
        {"set from nothing", 0, "pw", {0, 0, 2}},
        {"replaced by a new text", 3, "hunter2", {0, 3, 7}},
        {"text inserted between kept characters", 4, "**abc**", {2, 0, 3}},
        {"shortened", 4, "**", {2, 2, 0}},
        {"no more kept characters than there were", 1, "***", {1, 0, 2}},
    };
    for (const ReplacedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BulletEdit e = kitfield::replacedBullets(c.before, shown(c.after));
        EXPECT_EQ(e.start, c.edit.start);
        EXPECT_EQ(e.removed, c.edit.removed);
        EXPECT_EQ(e.inserted, c.edit.inserted);
    }
}

} // namespace
} // namespace quillane::test
