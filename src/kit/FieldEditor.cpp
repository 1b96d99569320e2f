#include "kit/FieldEditor.h"

#include "kit/Paint.h"
#include "kit/Theme.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <utility>

namespace quillane {

namespace {

QString bullets(qsizetype count)
{
    return QString(count, VelmoraSecretEdit::bullet);
}

// Whether a key press would type its text: text that is not a control
// character, not held with Ctrl alone (a shortcut). Qt's own test refuses
// a little more; what it refuses is typed here as bullets it then refuses.
bool typesText(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty() || text.front().category() == QChar::Other_Control)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return mods != Qt::ControlModifier && mods != (Qt::ControlModifier | Qt::ShiftModifier);
}

// Whether `at` falls between the halves of a surrogate pair that lost one.
bool splitsPair(const QString& text, qsizetype at)
{
    const bool highBefore = at > 0 && at <= text.size() && text.at(at - 1).isHighSurrogate();
    const bool lowAfter = at < text.size() && text.at(at).isLowSurrogate();
    return highBefore != lowAfter;
}

} // namespace

// --- secret editor ---

VelmoraSecretEdit::VelmoraSecretEdit(QWidget* parent) : VelmoraLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    // A drop inserts where the pointer is, not where the cursor was.
    setAcceptDrops(false);
    connect(this, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(this, &QLineEdit::textChanged, this, &VelmoraSecretEdit::follow);
}

void VelmoraSecretEdit::setSecret(const QString& secret)
{
    m_pushing = true;
    m_secret = secret;
    setText(bullets(secret.size()));
    m_pushing = false;
}

void VelmoraSecretEdit::pasteSecret()
{
    if (isReadOnly())
        return;
    const QString clip = QGuiApplication::clipboard()->text();
    if (!clip.isEmpty() || hasSelectedText())
        insertSecret(clip);
}

void VelmoraSecretEdit::insertSecret(const QString& text)
{
    m_anchor = hasSelectedText() ? selectionStart() : cursorPosition();
    m_pending = text;
    insert(bullets(text.size()));
    m_pending.clear();
}

bool VelmoraSecretEdit::event(QEvent* event)
{
    // The state before the event, not before the events it leads to (an
    // input method asks the editor while the edit is under way).
    if (m_depth++ == 0)
        m_anchor = hasSelectedText() ? selectionStart() : cursorPosition();
    const bool handled = VelmoraLineEdit::event(event);
    --m_depth;
    return handled;
}

void VelmoraSecretEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteSecret();
        event->accept();
        return;
    }
    if (!typesText(event)) {
        VelmoraLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent masked(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                     event->nativeVirtualKey(), event->nativeModifiers(), bullets(event->text().size()),
                     event->isAutoRepeat(), quint16(event->count()), event->device());
    m_pending = event->text();
    VelmoraLineEdit::keyPressEvent(&masked);
    m_pending.clear();
    event->setAccepted(masked.isAccepted());
}

void VelmoraSecretEdit::inputMethodEvent(QInputMethodEvent* event)
{
    QInputMethodEvent masked(bullets(event->preeditString().size()), event->attributes());
    masked.setCommitString(bullets(event->commitString().size()), event->replacementStart(),
                           event->replacementLength());
    m_pending = event->commitString();
    VelmoraLineEdit::inputMethodEvent(&masked);
    m_pending.clear();
    event->setAccepted(masked.isAccepted());
}

void VelmoraSecretEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button pastes the selection clipboard where there is one.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        if (!isReadOnly()) {
            deselect();
            const QString clip = clipboard->text(QClipboard::Selection);
            if (!clip.isEmpty())
                insertSecret(clip);
        }
        event->accept();
        return;
    }
    VelmoraLineEdit::mouseReleaseEvent(event);
}

void VelmoraSecretEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Paste inserts the clipboard's text itself: it goes in as bullets.
    for (QAction* action : menu->actions()) {
        // Qt connects it by name.
        const bool pastes = QObject::disconnect(action, SIGNAL(triggered()), this, SLOT(paste()))
            || QObject::disconnect(action, &QAction::triggered, this, &QLineEdit::paste);
        if (pastes)
            connect(action, &QAction::triggered, this, &VelmoraSecretEdit::pasteSecret);
    }
    menu->popup(event->globalPos());
}

void VelmoraSecretEdit::follow(const QString& shown)
{
    if (m_pushing)
        return;
    const bool typed = std::exchange(m_typed, false);
    const qsizetype cursor = cursorPosition();
    const qsizetype typedLength = m_pending.isEmpty() ? -1 : m_pending.size();
    const kitfield::BulletEdit edit = typed
        ? kitfield::editedBullets(m_secret.size(), shown, cursor, m_anchor, typedLength)
        : kitfield::replacedBullets(m_secret.size(), shown);
    const bool fromPending = m_pending.size() == edit.inserted;
    m_secret.replace(edit.start, edit.removed, fromPending ? m_pending : shown.mid(edit.start, edit.inserted));
    m_pending.clear();
    // Text that came in as itself (a tool set it): from now on only its
    // bullets are shown and told.
    bool resync = !fromPending && edit.inserted > 0;
    qsizetype at = cursor;
    if (edit.removed > 0 && edit.inserted == 0 && splitsPair(m_secret, edit.start)) {
        // A character outside the basic plane is two bullets: removing
        // one removes both, as Backspace does in a plain password field.
        const bool lowAfter = edit.start < m_secret.size() && m_secret.at(edit.start).isLowSurrogate();
        at = lowAfter ? edit.start : edit.start - 1;
        m_secret.remove(at, 1);
        resync = true;
    }
    m_anchor = at;
    if (resync) {
        m_pushing = true;
        setText(bullets(m_secret.size()));
        setCursorPosition(int(at));
        m_pushing = false;
    }
    Q_EMIT secretEdited(m_secret);
}

// --- shared ---

namespace kitfield {

namespace {

template <class Edit>
Edit* frameless(Edit* line)
{
    line->setFrame(false);
    line->setAttribute(Qt::WA_MacShowFocusRect, false);
    return line;
}

} // namespace

QLineEdit* makeLineEdit(QWidget* parent)
{
    return frameless(new VelmoraLineEdit(parent));
}

VelmoraSecretEdit* makeSecretEdit(QWidget* parent)
{
    return frameless(new VelmoraSecretEdit(parent));
}

QPalette editorPalette(const QWidget* context, QPalette pal, bool readOnly)
{
    const VelmoraPalette& p = VelmoraTheme::of(context);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool fixed = readOnly || group == QPalette::Disabled;
        pal.setColor(group, QPalette::Base, Qt::transparent);
        pal.setColor(group, QPalette::Window, Qt::transparent);
        // A field that cannot be changed shows a value (a viewer's form):
        // it reads as a value, dimmer than editable text, never in the
        // placeholder's colour.
        pal.setColor(group, QPalette::Text, fixed ? p.textSecondary : p.text);
        pal.setColor(group, QPalette::PlaceholderText, p.textTertiary);
        pal.setColor(group, QPalette::Highlight, kitpaint::over(p.control, p.selection));
        pal.setColor(group, QPalette::HighlightedText, p.text);
    }
    return pal;
}

BulletEdit editedBullets(qsizetype before, const QString& after, qsizetype cursor, qsizetype anchor, qsizetype typed)
{
    const qsizetype length = after.size();
    cursor = std::clamp<qsizetype>(cursor, 0, length);
    const qsizetype kept = std::min(length - cursor, before); // after the cursor
    qsizetype start = 0;
    if (typed >= 0) {
        start = cursor - std::min(typed, cursor);
    } else {
        const auto other = std::find_if(after.begin(), after.end(), [](QChar c) { return c != VelmoraSecretEdit::bullet; });
        start = std::min({cursor, anchor, qsizetype(other - after.begin())});
    }
    start = std::clamp<qsizetype>(start, 0, std::min(before, length) - kept);
    return {start, before - kept - start, length - kept - start};
}

BulletEdit replacedBullets(qsizetype before, const QString& after)
{
    const qsizetype length = after.size();
    const auto isBullet = [](QChar c) { return c == VelmoraSecretEdit::bullet; };
    const qsizetype lead = std::min<qsizetype>(
        std::find_if_not(after.begin(), after.end(), isBullet) - after.begin(), before);
    const qsizetype tail = std::min<qsizetype>(
        std::find_if_not(after.rbegin(), after.rend(), isBullet) - after.rbegin(),
        std::min(before, length) - lead);
    return {lead, before - lead - tail, length - lead - tail};
}

} // namespace kitfield
} // namespace quillane
