#pragma once
// Whether the console may leave what is shown without losing typed work.
//
// An editor or a sheet with a form holds the guard while it is open and
// says whether it has unsaved edits, how to save them and how to drop
// them. Whatever would take it away (another section, another selection,
// signing out, quitting, closing the window) asks the guard first:
// leave() goes on at once when nothing is unsaved, and otherwise asks the
// usual desktop question, as an overlay dialog:
//
//   "Save changes to this channel?"
//   Save (default, Return) · Don't Save (destructive) · Cancel (Escape)
//
// Save goes on only when the save succeeded and left nothing unsaved (a
// refusal or a conflict stays, showing why); Don't Save drops the edits
// and goes on; Cancel stays with every edit. The latest holder is asked
// first (a sheet over a screen), then the others.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace quillane {

class EditGuard : public QObject {
    Q_OBJECT
public:
    struct Editor {
        // Names what is edited in the question: "this channel".
        QString subject{};
        std::function<bool()> dirty{};
        // True once the edits are saved; false when the save was refused,
        // ran into a conflict or could not start.
        std::function<QCoro::Task<bool>()> save{};
        std::function<void()> discard{};
    };

    explicit EditGuard(QObject* parent = nullptr);

    // `owner` holds the guard until release() or until it is destroyed;
    // holding again replaces its entry.
    void hold(QObject* owner, Editor editor);
    void release(QObject* owner);

    bool hasUnsavedEdits() const;
    // The question is on show; another leave() meanwhile does nothing.
    bool asking() const { return m_asking; }

    // Runs `then` now when nothing is unsaved, else after the user chose
    // Save (and the save succeeded) or Don't Save. The question opens over
    // `context`.
    void leave(QWidget* context, std::function<void()> then);
    // The same for `owner`'s edits alone, whoever else holds the guard:
    // closing one sheet asks about that sheet only.
    void dismiss(QObject* owner, QWidget* context, std::function<void()> then);

    // The question's title for `subject`.
    static QString question(const QString& subject);

private:
    struct Holder {
        QPointer<QObject> owner;
        Editor editor;
    };
    enum class Choice { save, discard, stay };

    // The latest holder with unsaved edits; `only` set: that owner's entry.
    const Holder* firstUnsaved(const QObject* only = nullptr) const;
    void start(QObject* only, QWidget* context, std::function<void()> then);
    QCoro::Task<> ask(QPointer<QWidget> context, std::function<void()> then, QObject* only);

    std::vector<Holder> m_holders;
    bool m_asking = false;
};

} // namespace quillane
