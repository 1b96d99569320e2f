#pragma once
// The page after a restore that failed for a reason other than an ended
// session: the failure, "Try again" (restores again) and "Sign in again"
// (forgets the failure and the saved session).
//
//   empty scaffold, a column 440 wide in the middle:
//     "Cannot reach the server"        headline   restore-unreachable
//     the restore error (centred)      secondary  restore-error
//     [Try again] [Sign in again]                 restore-retry, restore-signin

#include "console/state/SessionController.h"
#include "kit/Scaffold.h"

#include <QPointer>

namespace quillane {

class VelmoraLabel;

class Unreachable : public VelmoraScaffold {
    Q_OBJECT
public:
    static constexpr int columnWidth = 440;

    explicit Unreachable(SessionController* controller, QWidget* parent = nullptr);

private:
    void refresh();

    QPointer<SessionController> m_controller;
    VelmoraLabel* m_error;
};

} // namespace quillane
