/*
 * Keeps the open editors that hold the guard and asks the user about unsaved edits before anything
 * takes them away. Holders sit in a vector in the order they held, and the search for unsaved
 * edits walks it from the back, so the latest holder is asked first. leave() and dismiss() both go
 * through start(), which goes on at once when nothing is unsaved and otherwise runs ask() as a
 * coroutine. After one answer, ask() either runs the caller's action or calls leave() again to
 * reach the next holder with edits.
 */
#include "console/ui/widgets/EditGuard.h"

#include "core/Async.h"
#include "kit/Dialog.h"

#include <QWidget>

namespace quillane {

EditGuard::EditGuard(QObject* parent) : QObject(parent) {}

void EditGuard::hold(QObject* owner, Editor editor)
{
    // Dropping the old entry first keeps one entry per owner and moves a returning owner to the
    // back, where it is asked first.
    release(owner);
    m_holders.push_back({owner, std::move(editor)});
}

void EditGuard::release(QObject* owner)
{
    // Entries whose owner was destroyed (a null QPointer) are dropped on every release too.
    std::erase_if(m_holders, [owner](const Holder& h) { return !h.owner || h.owner == owner; });
}

const EditGuard::Holder* EditGuard::firstUnsaved(const QObject* only) const
{
    for (auto it = m_holders.rbegin(); it != m_holders.rend(); ++it) {
        if (only && it->owner != only)
            continue;
        // An editor without a dirty callback never counts as unsaved.
        if (it->owner && it->editor.dirty && it->editor.dirty())
            return &*it;
    }
    return nullptr;
}

bool EditGuard::hasUnsavedEdits() const
{
    return firstUnsaved() != nullptr;
}

QString EditGuard::question(const QString& subject)
{
    return QStringLiteral("Save changes to %1?").arg(subject);
}

void EditGuard::leave(QWidget* context, std::function<void()> then)
{
    start(nullptr, context, std::move(then));
}

void EditGuard::dismiss(QObject* owner, QWidget* context, std::function<void()> then)
{
    if (owner)
        start(owner, context, std::move(then));
}

void EditGuard::start(QObject* only, QWidget* context, std::function<void()> then)
{
    // While the question is open, further requests are ignored and their `then` never runs.
    if (m_asking)
        return;
    if (!firstUnsaved(only)) {
        if (then)
            then();
        return;
    }
    detach(ask(context, std::move(then), only));
}

QCoro::Task<> EditGuard::ask(QPointer<QWidget> context, std::function<void()> then, QObject* only)
{
    QPointer<EditGuard> self(this);
    const bool onlyOne = only != nullptr;
    const Holder* holder = firstUnsaved(only);
    // The holder points into m_holders, which hold() or release() may change during the dialog, so
    // its owner and editor are copied before awaiting.
    QPointer<QObject> owner = holder->owner;
    const Editor editor = holder->editor;
    m_asking = true;
    const QList<VelmoraDialogAction<Choice>> actions{
        {.label = QStringLiteral("Save"), .value = Choice::save, .isDefault = true},
        {.label = QStringLiteral("Don't Save"), .value = Choice::discard, .isDestructive = true},
        {.label = QStringLiteral("Cancel"), .value = Choice::stay, .isCancel = true},
    };
    const QString title = question(editor.subject);
    const QString message = QStringLiteral("Your changes are lost if you don't save them.");
    const std::optional<Choice> choice = co_await showVelmoraDialog<Choice>(context.data(), title, message, actions);
    bool goOn = false;
    // An owner destroyed while the dialog was open gets none of its callbacks called.
    if (owner && choice == Choice::discard) {
        if (editor.discard)
            editor.discard();
        goOn = true;
    } else if (owner && choice == Choice::save && editor.save) {
        goOn = co_await editor.save();
    }
    // The guard itself may be destroyed during the await; then no member is touched.
    if (!self)
        co_return;
    m_asking = false;
    // The edits it held went with an owner that is gone: nothing to keep.
    if (!owner && choice != Choice::stay)
        goOn = true;
    if (goOn && onlyOne) {
        if (then)
            then();
    } else if (goOn && (context || !hasUnsavedEdits())) {
        leave(context, std::move(then)); // the next holder with edits, if any
    }
}

} // namespace quillane
