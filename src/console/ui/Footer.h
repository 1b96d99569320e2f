#pragma once
// The foot of the shell's sidebar: the change feed's status and who is
// signed in.
//
//   1 px separator along the top; padding 12 x 10
//   ● 8  6  Live / Connecting / Offline        watch-status (caption)
//   username                                   footer-user  (body 600)
//   owner, engineer                            footer-roles (caption)

#include "console/state/SessionController.h"

#include <QPointer>
#include <QWidget>

namespace quillane {

class VelmoraLabel;

// The user's roles as the footer lists them: each role's protocol name
// without its first "ROLE_", lower-cased, joined by ", ", in the order held;
// a number that no role lists is left out.
QString footerRolesText(const cv1::User& user);

class Footer : public QWidget {
    Q_OBJECT
public:
    static constexpr int dotSize = 8;

    // Follows the workspace that `controller` holds now (the session's).
    explicit Footer(SessionController* controller, QWidget* parent = nullptr);

    VelmoraLabel* statusLabel() const { return m_status; }
    VelmoraLabel* userLabel() const { return m_user; }
    VelmoraLabel* rolesLabel() const { return m_roles; }
    // The dot's colour now: success while live, warning otherwise.
    QColor dotColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<SessionController> m_controller;
    QPointer<Workspace> m_workspace;
    QWidget* m_dot;
    VelmoraLabel* m_status;
    VelmoraLabel* m_user;
    VelmoraLabel* m_roles;
};

} // namespace quillane
