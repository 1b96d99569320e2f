#pragma once
// The sign-in screen.
//
//   scaffold, a column 380 wide in the middle:
//     television mark 44 (accent)
//     "Quillane" (title) · "Sign in with your staff account" (secondary)
//     notice banner (accent)                      login-notice, while the controller has one
//     User name  [__________]                     login-user      labels 80 wide
//     Password   [__________]                     login-password  Return submits
//     Code       [123456____]                     login-totp      once a code is asked for; obscured
//     error banner (accent with the code row, else danger)   login-error
//                                   [Sign in]     login-submit
//
// The password and the code are secrets: shown and told to assistive
// tools as bullets only.
// Focus: the user field when it is empty, else the password; the code field
// when it appears; after a refusal, back where it was. Return submits from
// the password and the code, never from the user name. A submit while one
// runs is ignored; a successful sign-in replaces this page (the root makes
// the shell), so everything after the wait checks that the page is still
// there.

#include "console/state/SessionController.h"
#include "kit/Scaffold.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

namespace quillane {

class TextController;
class VelmoraBanner;
class VelmoraButton;
class VelmoraFormRow;
class VelmoraTextField;

class LoginScreen : public VelmoraScaffold {
    Q_OBJECT
public:
    static constexpr int columnWidth = 380;
    static constexpr int labelWidth = 80;
    static constexpr const char* codeAskedText = "Enter the six-digit code from your authenticator.";

    explicit LoginScreen(SessionController* controller, QWidget* parent = nullptr);

    // Signs in with the three texts as typed (the controller trims).
    void submit();

    bool isBusy() const { return m_busy; }
    bool needsCode() const { return m_needsCode; }
    const std::optional<QString>& error() const { return m_error; }

    VelmoraTextField* userField() const { return m_userField; }
    VelmoraTextField* passwordField() const { return m_passwordField; }
    VelmoraTextField* codeField() const { return m_codeField; }
    VelmoraBanner* errorBanner() const { return m_errorBanner; }
    VelmoraBanner* noticeBanner() const { return m_noticeBanner; }
    VelmoraButton* submitButton() const { return m_submit; }

private:
    QCoro::Task<> signIn();
    void refresh();
    // The field that had the focus before a sign-in, if it is one of ours.
    VelmoraTextField* focusedField() const;

    QPointer<SessionController> m_controller;
    TextController* m_user;
    TextController* m_password;
    TextController* m_code;
    bool m_needsCode = false;
    bool m_busy = false;
    std::optional<QString> m_error;

    VelmoraBanner* m_noticeBanner;
    VelmoraTextField* m_userField;
    VelmoraTextField* m_passwordField;
    VelmoraFormRow* m_codeRow;
    VelmoraTextField* m_codeField;
    VelmoraBanner* m_errorBanner;
    VelmoraButton* m_submit;
};

} // namespace quillane
