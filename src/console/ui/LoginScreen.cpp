/*
 * Builds the sign-in page and runs the sign-in. The constructor lays out a fixed-width column
 * inside SteadyCentre so that the error banner showing or hiding does not shift the fields, and
 * routes Return and the button to submit. submit starts the signIn coroutine, which marks the
 * screen busy, awaits the controller, then sorts the outcome into success, a request for a second
 * factor, a refusal or an unexpected exception. refresh is the single place that pushes m_busy,
 * m_needsCode, m_error and the controller's notice into the widgets, so each change of state is
 * followed by a call to it.
 */
#include "console/ui/LoginScreen.h"

#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/FormRow.h"
#include "kit/Icon.h"
#include "kit/Text.h"
#include "kit/TextField.h"
#include "kit/Tokens.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillane {

namespace {

constexpr int markSize = 44;
constexpr int columnSpacing = tokens::screen::formRowGap;

// Centres the column in the page by the height it has without `transient`
// (the error banner), so that the banner coming and going moves nothing
// above it. Only when the whole column would then overflow the page's
// bottom does it move up.
class SteadyCentre : public QWidget {
public:
    SteadyCentre(QWidget* column, QWidget* transient) : m_column(column), m_transient(transient)
    {
        // The column becomes this widget's child without a layout; place sets its geometry by
        // hand.
        column->setParent(this);
    }

    QSize sizeHint() const override { return m_column->sizeHint(); }
    QSize minimumSizeHint() const override { return m_column->minimumSizeHint(); }

protected:
    bool event(QEvent* event) override
    {
        // A LayoutRequest comes when the column's hint changes, for example when the banner or the
        // code row shows, so placement is redone without any resize.
        if (event->type() == QEvent::LayoutRequest)
            place();
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place()
    {
        // The column's fixed width, not its hint: the hint is narrower.
        const int width = m_column->sizeHint().expandedTo(m_column->minimumSize()).boundedTo(m_column->maximumSize()).width();
        const int full = heightAt(m_column, width);
        // The steady height leaves out the banner and the spacing above it; for example, full 400
        // with a banner of 40 gives 360 minus that spacing.
        const int steady = m_transient->isVisibleTo(m_column) ? full - heightAt(m_transient, width) - columnSpacing : full;
        // Centres by the steady height but keeps the full column above the bottom and the top at 0
        // or more. With steady 360 and full 400, a page of 600 gives min(120, 200) = 120; a page
        // of 420 gives min(30, 20) = 20.
        const int top = std::max(0, std::min((height() - steady) / 2, height() - full));
        m_column->setGeometry((this->width() - width) / 2, top, width, full);
    }

    static int heightAt(const QWidget* widget, int width)
    {
        // Word-wrapped content needs heightForWidth; the hint's height would ignore the width.
        return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    }

    QWidget* m_column;
    QWidget* m_transient;
};

VelmoraTextField* makeField(TextController* text, bool obscure, const QString& placeholder,
                            std::function<void(const QString&)> onSubmitted)
{
    // onChanged copies each keystroke into the TextController, which is where signIn reads the
    // texts.
    return new VelmoraTextField({
        .controller = text,
        .placeholder = placeholder,
        .obscure = obscure,
        .onChanged = [text](const QString& typed) { text->setText(typed); },
        .onSubmitted = std::move(onSubmitted),
    });
}

} // namespace

LoginScreen::LoginScreen(SessionController* controller, QWidget* parent)
    : VelmoraScaffold(parent), m_controller(controller),
      m_user(new TextController(controller ? controller->username() : QString(), this)),
      m_password(new TextController(this)), m_code(new TextController(this))
{
    setObjectName("login");
    auto submitOnReturn = [this](const QString&) { submit(); };

    auto* mark = new VelmoraIcon({.icon = VelmoraGlyph::television, .size = markSize, .role = VelmoraRole::accent});
    auto* title = new VelmoraLabel("Quillane", VelmoraTextRole::title);
    auto* subtitle = new VelmoraLabel("Sign in with your staff account", VelmoraTextRole::secondary);
    m_noticeBanner = new VelmoraBanner({.tone = VelmoraTone::accent});
    m_noticeBanner->setObjectName("login-notice");

    m_userField = makeField(m_user, false, QString(), {}); // Return here does not submit
    m_userField->setObjectName("login-user");
    m_passwordField = makeField(m_password, true, QString(), submitOnReturn);
    m_passwordField->setObjectName("login-password");
    m_codeField = makeField(m_code, true, "123456", submitOnReturn);
    m_codeField->setObjectName("login-totp");
    // Where the focus goes when the screen first shows.
    VelmoraTextField* first = m_user->text().isEmpty() ? m_userField : m_passwordField;
    // Autofocus is set by reconfiguring the field with a copy of its own config, leaving its other
    // settings unchanged.
    VelmoraTextField::Config focused = first->config();
    focused.autofocus = true;
    first->configure(std::move(focused));

    auto* userRow = new VelmoraFormRow({.label = "User name", .labelWidth = labelWidth}, m_userField);
    auto* passwordRow = new VelmoraFormRow({.label = "Password", .labelWidth = labelWidth}, m_passwordField);
    m_codeRow = new VelmoraFormRow({.label = "Code", .labelWidth = labelWidth}, m_codeField);
    m_errorBanner = new VelmoraBanner({.tone = VelmoraTone::danger});
    m_errorBanner->setObjectName("login-error");
    m_submit = new VelmoraButton({.label = "Sign in", .kind = VelmoraButtonKind::primary});
    m_submit->setObjectName("login-submit");

    auto* column = new QWidget;
    // SteadyCentre depends on this fixed width when it places and centres the column.
    column->setFixedWidth(columnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(columnSpacing);
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(subtitle, 0, Qt::AlignHCenter);
    layout->addSpacing(tokens::screen::bannerGap);
    layout->addWidget(m_noticeBanner);
    layout->addWidget(userRow);
    layout->addWidget(passwordRow);
    layout->addWidget(m_codeRow);
    layout->addWidget(m_errorBanner);
    layout->addWidget(m_submit, 0, Qt::AlignRight);

    // Only the error banner is treated as transient; the notice banner and the code row still move
    // the column when they appear.
    setBody(new SteadyCentre(column, m_errorBanner));

    if (controller)
        connect(controller, &SessionController::changed, this, &LoginScreen::refresh);
    refresh();
}

void LoginScreen::submit()
{
    // Presses while a sign-in runs are dropped here; m_busy is set at the start of signIn.
    if (m_busy)
        return;
    detach(signIn());
}

QCoro::Task<> LoginScreen::signIn()
{
    if (m_busy || !m_controller)
        co_return;
    // Fields are disabled while busy and a disabled field loses the focus:
    // remember where it was to give it back after a refusal.
    QPointer<VelmoraTextField> focusBefore = focusedField();
    // Busy and a cleared error are shown before the wait, which disables the fields and puts the
    // button into its busy state.
    m_busy = true;
    m_error.reset();
    refresh();

    // The QPointer follows the screen across the co_await, since the screen may be deleted during
    // it.
    QPointer<LoginScreen> self(this);
    const QString user = m_user->text();
    const QString password = m_password->text();
    const QString code = m_code->text();
    std::optional<ApiError> refused;
    std::exception_ptr unexpected;
    // An ApiError is a refusal shown on the page; any other exception is kept and rethrown once
    // the page has been restored.
    try {
        co_await m_controller->signIn(user, password, code);
    } catch (const ApiError& error) {
        refused = error;
    } catch (...) {
        unexpected = std::current_exception();
    }
    // A successful sign-in has already replaced this page; it may be gone.
    if (!self) {
        if (unexpected)
            std::rethrow_exception(unexpected);
        co_return;
    }
    bool codeAppeared = false;
    if (!refused && !unexpected) {
        // Success clears only the password; the user name and the code stay in their controllers.
        m_password->clear();
    } else if (refused && refused->isSecondFactorRequired()) {
        // codeAppeared is true only on the first second-factor refusal; a later one leaves the
        // focus where it was.
        codeAppeared = !m_needsCode;
        m_needsCode = true;
        // The code prompt takes the error's place, and refresh shows it in the accent tone because
        // m_needsCode is now set.
        m_error = QString::fromUtf8(codeAskedText);
    } else if (refused) {
        // m_needsCode keeps its value here, so once shown, the code row stays for later refusals.
        m_error = refused->message();
    }
    m_busy = false;
    refresh(); // enables the fields first: a disabled field takes no focus
    if (refused) {
        // Focus goes to the newly shown code field, else back to the field focused before, else to
        // the code or the password field, chosen by m_needsCode.
        VelmoraTextField* target = codeAppeared ? m_codeField : focusBefore.data();
        if (!target)
            target = m_needsCode ? m_codeField : m_passwordField;
        target->setFocus(Qt::OtherFocusReason);
    }
    // The rethrow comes after refresh, so the fields are usable again; no error text is shown for
    // this case.
    if (unexpected)
        std::rethrow_exception(unexpected);
}

VelmoraTextField* LoginScreen::focusedField() const
{
    const QWidget* focus = QApplication::focusWidget();
    for (VelmoraTextField* field : {m_userField, m_passwordField, m_codeField}) {
        // The focus widget may be an inner editor, so fields that contain it count as well.
        if (focus && (focus == field || field->isAncestorOf(focus)))
            return field;
    }
    return nullptr;
}

void LoginScreen::refresh()
{
    const std::optional<QString> notice = m_controller ? m_controller->notice() : std::nullopt;
    m_noticeBanner->configure({.text = notice.value_or(QString()), .tone = VelmoraTone::accent});
    // The notice banner gets empty text and stays hidden while the controller has no notice.
    m_noticeBanner->setVisible(notice.has_value());

    for (VelmoraTextField* field : {m_userField, m_passwordField, m_codeField})
        field->setEnabledField(!m_busy);
    m_codeRow->setVisible(m_needsCode);

    // The tone follows m_needsCode, so once the code row is shown, even a wrong-password message
    // appears in the accent tone.
    m_errorBanner->configure({.text = m_error.value_or(QString()),
                              .tone = m_needsCode ? VelmoraTone::accent : VelmoraTone::danger});
    m_errorBanner->setVisible(m_error.has_value());

    // The button is reconfigured on each refresh so that it shows the busy state; its press goes
    // through submit, which drops presses while busy.
    m_submit->configure({.label = "Sign in",
                         .kind = VelmoraButtonKind::primary,
                         .busy = m_busy,
                         .onPressed = [this] { submit(); }});
}

} // namespace quillane
