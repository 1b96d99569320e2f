#pragma once
// Alert dialogs: one question on a modal page, answered with one of its
// buttons.
//
//   showVelmoraDialog<T>(context, title, message, actions) shows the title,
//   the message (when given) and one button per action, in order; the
//   default action is the primary button and Return presses it, a
//   destructive one is drawn as such. Only a button closes the dialog:
//   neither Escape nor a click outside it does. The result completes with
//   the pressed action's value (none when it has none), once the page is
//   gone. showVelmoraConfirm asks for a deletion: "Cancel" (false) and
//   "Delete" (true, destructive); it completes with true only for "Delete".
//
//   panel: 320 wide, fill `bar`, 1 px `separator`, radius 12, padding 20;
//   title (headline, centred) / 6 / message (body, centred) / 16 / buttons
//   (side by side when there are one or two, else one under the other).

#include "kit/Navigator.h"
#include "kit/Pending.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

class VelmoraButton;

template <typename T>
struct VelmoraDialogAction {
    QString label{};
    std::optional<T> value{}; // the dialog's result when this button is pressed
    bool isDefault = false;
    bool isDestructive = false;
};

struct VelmoraDialogButton {
    QString label{};
    bool isDefault = false;
    bool isDestructive = false;
};

// The dialog's panel; its buttons are named "dialog-action-" and their index.
class VelmoraDialogPanel : public QWidget {
    Q_OBJECT
public:
    VelmoraDialogPanel(const QString& title, const QString& message, const QList<VelmoraDialogButton>& buttons,
                       std::function<void(int index)> onPressed, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QList<VelmoraButton*> buttons() const { return m_buttons; }
    // Index of the default action, or -1.
    int defaultIndex() const { return m_default; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_title;
    QString m_message;
    QList<VelmoraButton*> m_buttons;
    int m_default = -1;
};

// Opens a dialog: `onPressed` gets the index of the pressed button (before
// the page closes), `onRemoved` runs once the page is gone.
void velmoraOpenDialog(QWidget* context, const QString& title, const QString& message,
                       const QList<VelmoraDialogButton>& buttons, std::function<void(int)> onPressed,
                       std::function<void()> onRemoved);

template <typename T>
void showVelmoraDialog(QWidget* context, const QString& title, const QString& message,
                       const QList<VelmoraDialogAction<T>>& actions, std::function<void(std::optional<T>)> done)
{
    auto result = std::make_shared<std::optional<T>>();
    QList<VelmoraDialogButton> buttons;
    for (const VelmoraDialogAction<T>& a : actions)
        buttons.append({a.label, a.isDefault, a.isDestructive});
    velmoraOpenDialog(
        context, title, message, buttons,
        [result, actions](int index) {
            if (index >= 0 && index < actions.size())
                *result = actions[index].value;
        },
        [result, done = std::move(done)] {
            if (done)
                done(std::move(*result));
        });
}

template <typename T>
QCoro::Task<std::optional<T>> showVelmoraDialog(QWidget* context, QString title, QString message,
                                                QList<VelmoraDialogAction<T>> actions)
{
    auto pending = std::make_shared<kitdetail::Pending<T>>();
    showVelmoraDialog<T>(context, title, message, actions,
                         [pending](std::optional<T> value) { pending->complete(std::move(value)); });
    co_return co_await kitdetail::PendingAwaiter<T>(pending);
}

void showVelmoraConfirm(QWidget* context, const QString& title, const QString& message,
                        std::function<void(bool)> done);
QCoro::Task<bool> showVelmoraConfirm(QWidget* context, QString title, QString message = QString());

} // namespace quillane
