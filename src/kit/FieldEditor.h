#pragma once
// What the kit's text fields share about the Qt editors inside them.

#include "kit/Caret.h"

#include <QPalette>

class QLineEdit;
class QWidget;

namespace quillane {

// The single-line editor of a secret (a password, a one-time code).
//
// Qt's line edit tells assistive tools every text it inserts and removes
// and hands its text to input methods, whatever its echo mode. So the
// Qt text of this editor is one bullet per character and never the
// secret: typed keys, input-method commits and pastes reach it as bullets,
// and the secret, kept here, follows each change of the bullets. Tools
// hear a bullet for each character typed or removed, as they do from the
// desktop's own password fields.
class VelmoraSecretEdit : public VelmoraLineEdit {
    Q_OBJECT
public:
    static constexpr QChar bullet{0x2022};

    explicit VelmoraSecretEdit(QWidget* parent = nullptr);

    const QString& secret() const { return m_secret; }
    // Replaces the secret (and its bullets) without `secretEdited`.
    void setSecret(const QString& secret);
    // Inserts the clipboard's text at the cursor, as bullets.
    void pasteSecret();

Q_SIGNALS:
    // Every change that did not come from setSecret: the user's edits, an
    // undo, a tool that set the text.
    void secretEdited(const QString& secret);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void insertSecret(const QString& text);
    void follow(const QString& bullets);

    QString m_secret;
    QString m_pending;       // the real text of the bullets being inserted
    qsizetype m_anchor = 0;  // where the selection or cursor began before the event
    int m_depth = 0;         // events being handled, nested ones included
    bool m_typed = false;    // the change under way is an edit
    bool m_pushing = false;
};

namespace kitfield {

// A frameless single-line editor; the field around it paints the box.
QLineEdit* makeLineEdit(QWidget* parent);
// The same for a secret.
VelmoraSecretEdit* makeSecretEdit(QWidget* parent);

// Colours of an editor inside a kit field: transparent base (the field
// paints the box), `text` (`textSecondary` while disabled or read-only: a
// value that cannot be changed, not a placeholder), a selection tinted with
// the accent.
QPalette editorPalette(const QWidget* context, QPalette palette, bool readOnly = false);

// How a text of bullets changed: `removed` characters from `start` gave
// way to `inserted` (the new bullets' own characters).
struct BulletEdit {
    qsizetype start = 0;
    qsizetype removed = 0;
    qsizetype inserted = 0;
    friend bool operator==(const BulletEdit&, const BulletEdit&) = default;
};

// A user's edit of `before` bullets that left the text `after` with the
// cursor at `cursor`; `anchor` is where the selection (or the cursor) began
// before it, `typed` the length of the text it inserted when known (else
// -1). An edit leaves the characters after the cursor as they were; it
// starts where the typed text does, else at the anchor, the cursor or the
// first character that is not a bullet, whichever comes first.
BulletEdit editedBullets(qsizetype before, const QString& after, qsizetype cursor, qsizetype anchor,
                         qsizetype typed = -1);

// A change made as a whole (an undo, a tool setting the text): the
// bullets that `after` starts and ends with are kept characters.
BulletEdit replacedBullets(qsizetype before, const QString& after);

} // namespace kitfield
} // namespace quillane
