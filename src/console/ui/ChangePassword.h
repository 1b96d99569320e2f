#pragma once
// The sheet in which the signed-in user changes their own password. It
// talks to the server straight through the session's API client.

#include "kit/Sheet.h"

#include <QCoroTask>
#include <QPointer>

namespace quillane {

class SessionController;
class TextController;
class VelmoraBanner;
class VelmoraButton;
class VelmoraTextField;

// Opens the sheet over `context`'s window for the session of `controller`,
// which the sheet keeps while it is open. Completes when the sheet closes.
QCoro::Task<> showChangePassword(QWidget* context, SessionController* controller);
// The same without waiting (the menu bar's "Change Password…"); does
// nothing without a controller.
void openChangePassword(QWidget* context, SessionController* controller);

class ChangePasswordSheet : public VelmoraSheet {
    Q_OBJECT
public:
    static constexpr int minimumLength = 12;

    ChangePasswordSheet(SessionController* controller, VelmoraSheetHandle<VelmoraDone> handle,
                        QWidget* parent = nullptr);

    bool busy() const { return m_busy; }
    const QString& error() const { return m_error; }

    VelmoraTextField* currentField() const { return m_currentField; }
    VelmoraTextField* newField() const { return m_newField; }
    VelmoraTextField* againField() const { return m_againField; }
    VelmoraButton* saveButton() const { return m_save; }
    VelmoraBanner* banner() const { return m_banner; }

private:
    QCoro::Task<> save();
    // The local checks, in order; the message of the first that fails.
    QString check() const;
    void refresh();

    QPointer<SessionController> m_controller;
    VelmoraSheetHandle<VelmoraDone> m_handle;
    TextController* m_current;
    TextController* m_new;
    TextController* m_again;
    VelmoraTextField* m_currentField;
    VelmoraTextField* m_newField;
    VelmoraTextField* m_againField;
    VelmoraBanner* m_banner;
    VelmoraButton* m_save;
    bool m_busy = false;
    QString m_error;
};

} // namespace quillane
