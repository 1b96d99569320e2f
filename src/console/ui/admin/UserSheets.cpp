/*
 * Builds and runs the three account sheets of the users screen. Each show function wraps the
 * store, and the edit guard, in guarded pointers and hands openSheet a factory that makes the
 * sheet when the sheet system asks for it; the returned task ends when the sheet's await ends. The
 * sheets share UserSheetBase: storeOrComplain yields the store or sets the error line, and both
 * setError and setBusy end in the subclass's refresh, which pushes the sheet's current state
 * (roles, switch, busy flag, action) back into its widgets. Each action coroutine returns at once
 * when busy or already answered, awaits the store, then touches its own state only if the sheet
 * object still exists and its handle is open. The new-user and reset sheets then swap their form
 * for a result view whose one-time secrets sit in SecretView, and clear their form widget pointers
 * so refresh leaves them alone.
 */
#include "console/ui/admin/UserSheets.h"

#include "console/state/Permissions.h"
#include "console/ui/widgets/MonospaceText.h"
#include "console/ui/widgets/SheetEdits.h"
#include "console/ui/widgets/ServerText.h"
#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/FormRow.h"
#include "kit/TextField.h"
#include "kit/Tokens.h"
#include "kit/Toggles.h"
#include "wire/OpenEnums.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QVBoxLayout>

#include <algorithm>

namespace quillane {

namespace {

// Sheet widths go in as the config's width; showResult reconfigures with this same value, so the
// sheet keeps its width when the form turns into the result.
constexpr int newUserWidth = 480;
constexpr int rolesWidth = 420;
// Reused when reset() reconfigures the sheet for its result, so the width stays the same.
constexpr int resetWidth = 460;
constexpr int formLabelWidth = tokens::screen::formLabelWidth;
// Left margin of each role's help caption, which sets it in under its checkbox.
constexpr int helpIndent = 28;
constexpr int bannerGap = tokens::screen::bannerGap;
// Shown by storeOrComplain when the store has gone.
const char* const signInFirst = "Sign in first.";
// Shared by NewUserSheet::check and RolesSheet::save, so both sheets word an empty role list the
// same way.
const char* const pickARole = "Pick at least one role.";

// Returns a new widget with a zero-margin, zero-spacing vertical layout and passes that layout
// back through `layout`, so the caller can fill it before handing the widget to setContent.
QWidget* column(QVBoxLayout** layout)
{
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    *layout = l;
    return w;
}

// Starts hidden; setError shows it only for a non-empty message. Every sheet's banner carries the
// same object name.
VelmoraBanner* dangerBanner()
{
    auto* banner = new VelmoraBanner({.tone = VelmoraTone::danger});
    banner->setObjectName(QStringLiteral("sheet-error"));
    banner->hide();
    return banner;
}

// The factory is moved into the builder, so it runs only when showVelmoraSheet asks for the sheet;
// the VelmoraDone result of the await is dropped.
template <class Sheet>
QCoro::Task<> openSheet(QWidget* context, std::function<Sheet*(VelmoraSheetHandle<VelmoraDone>)> make)
{
    VelmoraSheetBuilder<VelmoraDone> builder = [make = std::move(make)](VelmoraSheetHandle<VelmoraDone> handle) {
        return make(handle);
    };
    co_await showVelmoraSheet<VelmoraDone>(context, std::move(builder));
}

} // namespace

// --- opening ---

QCoro::Task<> showNewUserSheet(QWidget* context, UsersStore* store, EditGuard* edits)
{
    // Guarded pointers: if the store or the guard is destroyed while the sheet is open (the
    // session ends), the sheet sees null and storeOrComplain reports it instead of using a dead
    // object.
    QPointer<UsersStore> kept(store);
    QPointer<EditGuard> guard(edits);
    return openSheet<NewUserSheet>(context, [kept, guard](VelmoraSheetHandle<VelmoraDone> handle) {
        return new NewUserSheet(kept, handle, guard);
    });
}

// The user is taken by value and copied into the factory, so the sheet works on this snapshot
// whatever the store's list does meanwhile.
QCoro::Task<> showRolesSheet(QWidget* context, UsersStore* store, cv1::User user)
{
    QPointer<UsersStore> kept(store);
    return openSheet<RolesSheet>(context, [kept, user](VelmoraSheetHandle<VelmoraDone> handle) {
        return new RolesSheet(kept, user, handle);
    });
}

QCoro::Task<> showResetPassword(QWidget* context, UsersStore* store, cv1::User user)
{
    QPointer<UsersStore> kept(store);
    return openSheet<ResetPasswordSheet>(context, [kept, user](VelmoraSheetHandle<VelmoraDone> handle) {
        return new ResetPasswordSheet(kept, user, handle);
    });
}

// Adding a role already held, or dropping one not held, changes nothing, so the list never has
// duplicates; new roles go at the end. Example: {VIEWER}, ENGINEER ticked gives {VIEWER,
// ENGINEER}; VIEWER unticked then gives {ENGINEER}.
void setRole(RoleList& roles, cv1::Role role, bool held)
{
    const auto at = std::find(roles.begin(), roles.end(), role);
    if (held && at == roles.end())
        roles.push_back(role);
    else if (!held && at != roles.end())
        roles.erase(at);
}

// --- role checks ---

const std::vector<cv1::Role>& RoleChecks::offered()
{
    // This order is both the on-screen order and the index into m_boxes that configure and box
    // rely on.
    static const std::vector<cv1::Role> roles{cv1::ROLE_OWNER,    cv1::ROLE_CATALOGUE, cv1::ROLE_COMMERCIAL,
                                              cv1::ROLE_ENGINEER, cv1::ROLE_VIEWER,    cv1::ROLE_SCHEDULER};
    return roles;
}

RoleChecks::RoleChecks(Config config, QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(tokens::screen::listGap);
    // One checkbox and one caption per offered role, pushed in the same order as offered(); object
    // names carry the role's integer value.
    for (const cv1::Role role : offered()) {
        auto* box = new VelmoraCheckbox(this);
        box->setObjectName(QStringLiteral("role-%1").arg(int(role)));
        layout->addWidget(box);
        auto* help = new VelmoraLabel(roleHelp(role), {VelmoraTextRole::caption}, this);
        help->setObjectName(QStringLiteral("role-help-%1").arg(int(role)));
        help->setWordWrap(true);
        help->setContentsMargins(helpIndent, 0, 0, tokens::screen::noteGap);
        layout->addWidget(help);
        m_boxes.push_back(box);
    }
    // The boxes are made bare; configure gives them their value, label and handler.
    configure(std::move(config));
}

void RoleChecks::configure(Config config)
{
    m_config = std::move(config);
    const std::vector<cv1::Role>& roles = offered();
    // m_boxes[i] belongs to roles[i] because the constructor pushed them in that order.
    for (size_t i = 0; i < roles.size(); ++i) {
        const cv1::Role role = roles[i];
        const bool held = std::find(m_config.roles.begin(), m_config.roles.end(), role) != m_config.roles.end();
        VelmoraToggle::Config box{.value = held, .label = roleLabel(role)};
        // With no onChanged the boxes get no handler; otherwise each handler holds its own copy of
        // the callback and its role, so a box reports only its own role.
        if (m_config.onChanged) {
            box.onChanged = [changed = m_config.onChanged, role](bool value) { changed(role, value); };
        }
        m_boxes[i]->configure(std::move(box));
    }
}

// A role outside offered(), such as a tenant role, gives nullptr.
VelmoraCheckbox* RoleChecks::box(cv1::Role role) const
{
    const std::vector<cv1::Role>& roles = offered();
    const auto at = std::find(roles.begin(), roles.end(), role);
    return at == roles.end() ? nullptr : m_boxes[size_t(at - roles.begin())];
}

// --- secret ---

SecretView::SecretView(const QString& label, const QString& secret, const QString& id, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, tokens::space::tight, 0, tokens::space::tight);
    layout->setSpacing(tokens::screen::noteGap);
    layout->addWidget(new VelmoraLabel(label, {VelmoraTextRole::caption}, this));
    auto* row = new QHBoxLayout;
    row->setSpacing(tokens::screen::buttonGap);
    // Stretch 1 on the text gives it the spare width of the row; the copy button keeps its own
    // size.
    m_text = new MonospaceText({.text = secret, .style = {VelmoraTextRole::body, std::nullopt, QFont::DemiBold}}, this);
    m_text->setObjectName(id);
    row->addWidget(m_text, 1);
    // A copy: the secret lives in this view and in the button's action only.
    m_copy = new VelmoraButton({.label = QStringLiteral("Copy"),
                                .icon = VelmoraGlyph::copy,
                                .kind = VelmoraButtonKind::secondary,
                                .compact = true,
                                .onPressed = [secret] { copyToClipboard(secret); }},
                               this);
    m_copy->setObjectName(id + QStringLiteral("-copy"));
    row->addWidget(m_copy, 0, Qt::AlignTop);
    layout->addLayout(row);
}

void SecretView::copyToClipboard(const QString& secret)
{
    // setMimeData hands the QMimeData to the clipboard, which owns it from then on.
    auto* data = new QMimeData;
    data->setText(secret);
    // Clipboard managers that honour it keep the secret out of their history.
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data);
}

// --- shared ---

UserSheetBase::UserSheetBase(UsersStore* store, VelmoraSheetHandle<VelmoraDone> handle, VelmoraSheet::Config config,
                             QWidget* parent)
    : VelmoraSheet(std::move(config), parent), m_store(store), m_handle(handle), m_errorBanner(dangerBanner())
{
}

// Null once the guarded pointer has cleared; the error it sets also runs refresh.
UsersStore* UserSheetBase::storeOrComplain()
{
    if (!m_store)
        setError(QString::fromLatin1(signInFirst));
    return m_store;
}

// The press goes through the virtual cancel(), so NewUserSheet's override can ask about unsaved
// work before closing.
VelmoraButton* UserSheetBase::cancelButton()
{
    auto* button = new VelmoraButton({.label = QStringLiteral("Cancel"),
                                      .kind = VelmoraButtonKind::secondary,
                                      .onPressed = [this] { cancel(); }});
    button->setObjectName(QStringLiteral("sheet-cancel"));
    return button;
}

// An empty message hides the banner; a non-empty one shows it. Ending in refresh keeps the buttons
// in step with the busy flag and the message.
void UserSheetBase::setError(QString error)
{
    m_error = std::move(error);
    m_errorBanner->configure({.text = m_error, .tone = VelmoraTone::danger});
    m_errorBanner->setVisible(!m_error.isEmpty());
    refresh();
}

void UserSheetBase::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// --- new user ---

NewUserSheet::NewUserSheet(UsersStore* store, VelmoraSheetHandle<VelmoraDone> handle, EditGuard* edits,
                           QWidget* parent)
    : UserSheetBase(store, handle, {.title = QStringLiteral("New user"), .width = newUserWidth}, parent),
      m_name(new TextController(this)),
      m_password(new TextController(this)),
      m_edits(new SheetEdits(this, handle.route(), edits, [handle] { handle.close(); }))
{
    // The form, filled row by row and then handed over with setContent.
    QVBoxLayout* layout = nullptr;
    QWidget* form = column(&layout);
    auto* name = new VelmoraTextField({.controller = m_name, .autofocus = true});
    name->setObjectName(QStringLiteral("user-name"));
    layout->addWidget(new VelmoraFormRow({.label = QStringLiteral("User name"), .labelWidth = formLabelWidth}, name));
    // Made with an empty config; refresh at the end of the constructor fills it from m_roles,
    // which starts as {VIEWER}.
    m_checks = new RoleChecks(RoleChecks::Config{});
    layout->addWidget(new VelmoraFormRow({.label = QStringLiteral("Roles"), .labelWidth = formLabelWidth}, m_checks));
    auto* password = new VelmoraTextField({.controller = m_password, .obscure = true});
    password->setObjectName(QStringLiteral("user-password"));
    layout->addWidget(new VelmoraFormRow({.label = QStringLiteral("Password"),
                                          .help = QStringLiteral("Empty = the server generates one."),
                                          .labelWidth = formLabelWidth},
                                         password));
    // Value and handler come from refresh, like the role boxes.
    m_switch = new VelmoraSwitch;
    m_switch->setObjectName(QStringLiteral("user-totp"));
    layout->addWidget(
        new VelmoraFormRow({.label = QStringLiteral("Second factor"), .labelWidth = formLabelWidth}, m_switch));
    layout->addSpacing(bannerGap);
    layout->addWidget(m_errorBanner);
    setContent(form);

    m_create = new VelmoraButton({.label = QStringLiteral("Create"),
                                  .kind = VelmoraButtonKind::primary,
                                  .onPressed = [this] { detach(create()); }});
    m_create->setObjectName(QStringLiteral("user-create"));
    setActions({cancelButton(), m_create});
    // Focus is set only when the sheet has a route.
    if (handle.route())
        handle.route()->setInitialFocus(name->editor());
    // While held, leaving asks first when edited() is true; Save runs createFromQuestion and
    // Discard closes the sheet.
    m_edits->hold({.subject = QStringLiteral("the new user"),
                   .dirty = [this] { return edited(); },
                   .save = [this] { return createFromQuestion(); },
                   .discard = [handle] { handle.close(); }});
    refresh();
}

// Releases the hold so the guard no longer asks about this sheet.
NewUserSheet::~NewUserSheet()
{
    m_edits->release();
}

// Compared with how the sheet opened: empty name, empty password, roles exactly {VIEWER}, switch
// off. Ticking ENGINEER and unticking it again gives {VIEWER}, so the form counts as unedited
// again.
bool NewUserSheet::edited() const
{
    if (m_result)
        return false; // the form has gone; the result is shown
    return !m_name->text().isEmpty() || !m_password->text().isEmpty() || m_roles != RoleList{cv1::ROLE_VIEWER}
        || m_secondFactor;
}

// The guard asks first when there are edits, and runs the close only once the question allows it.
void NewUserSheet::cancel()
{
    m_edits->closeAsking([handle = m_handle] { handle.close(); });
}

// Returns false when the sheet was destroyed during the await or no user was made, and also when
// the result holds a generated password or a second-factor address, so the leave stops and the
// secret stays on show.
QCoro::Task<bool> NewUserSheet::createFromQuestion()
{
    QPointer<NewUserSheet> self(this);
    co_await create();
    if (!self || !m_result)
        co_return false;
    co_return m_result->generated_password().empty() && m_result->totp_provisioning_uri().empty();
}

// Returns the first failing rule as the message, in order name, roles, password; an empty string
// means the form may be sent.
QString NewUserSheet::check() const
{
    if (m_name->text().trimmed().isEmpty())
        return QStringLiteral("A user name is required.");
    if (m_roles.empty())
        return QString::fromLatin1(pickARole);
    // Counted in UTF-16 code units; an empty password asks for a generated one.
    const qsizetype length = m_password->text().size();
    // Example: 5 characters is refused, 0 asks for a generated password, 12 or more is accepted.
    if (length > 0 && length < minimumPasswordLength)
        return QStringLiteral("A password needs at least 12 characters (leave it empty to have one generated).");
    return QString();
}

QCoro::Task<> NewUserSheet::create()
{
    // Ignored while a request runs or once the user exists, so one sheet creates at most one user.
    if (m_busy || m_result)
        co_return;
    if (const QString failed = check(); !failed.isEmpty()) {
        setError(failed);
        co_return;
    }
    UsersStore* store = storeOrComplain();
    if (!store)
        co_return;
    // Lets the code after the await tell whether the sheet was destroyed meanwhile.
    QPointer<NewUserSheet> self(this);
    // Set directly; the setError just after clears any earlier message and its refresh shows the
    // button as busy.
    m_busy = true;
    setError(QString());
    std::optional<cv1::CreateUserResponse> created;
    QString failure;
    try {
        // The name is sent trimmed, the password as typed.
        created = co_await store->create(m_name->text().trimmed(), m_roles, m_password->text(), m_secondFactor);
    } catch (...) {
        // Any exception is turned into a message through ApiError::from.
        failure = ApiError::from(std::current_exception()).message();
    }
    // Once the sheet is gone or closed, nothing of it is touched.
    if (!self || !isOpen())
        co_return;
    m_busy = false;
    // No response means the request threw, so `failure` holds its message.
    if (created) {
        m_result = std::move(created);
        showResult();
    } else {
        setError(failure);
    }
}

// Turns the form into the result: new title and subtitle at the same width, then one SecretView
// per secret the server returned.
void NewUserSheet::showResult()
{
    configure({.title = QStringLiteral("User ") + isolatedName(m_result->user().username()) + QStringLiteral(" created"),
               .subtitle = QStringLiteral("The password is shown once. Copy it now; it is not stored."),
               .width = newUserWidth});
    QVBoxLayout* layout = nullptr;
    QWidget* body = column(&layout);
    const QString generated = qs(m_result->generated_password());
    if (!generated.isEmpty()) {
        layout->addWidget(new SecretView(QStringLiteral("Generated password"), generated,
                                         QStringLiteral("generated-password")));
    } else {
        auto* typed = new VelmoraLabel(QStringLiteral("The password you typed is set."));
        typed->setObjectName(QStringLiteral("password-typed"));
        layout->addWidget(typed);
    }
    const QString uri = qs(m_result->totp_provisioning_uri());
    if (!uri.isEmpty())
        layout->addWidget(new SecretView(QStringLiteral("Second factor (otpauth URI)"), uri, QStringLiteral("totp-uri")));
    // The form goes, and with it the typed password.
    layout->addWidget(m_errorBanner);
    setContent(body);
    // Cleared so that nothing reaches the replaced form's widgets; refresh already returns early
    // once m_result is set.
    m_checks = nullptr;
    m_switch = nullptr;
    m_create = nullptr;
    // The typed password is dropped from the controller once the user exists.
    m_password->clear();
    auto* done = new VelmoraButton({.label = QStringLiteral("Done"),
                                    .kind = VelmoraButtonKind::primary,
                                    .onPressed = [handle = m_handle] { handle.close(); }});
    done->setObjectName(QStringLiteral("user-done"));
    // Only Done is left; it closes through the handle directly, and edited() reports false from
    // now on.
    setActions({done});
}

// Each handler updates the state and then calls refresh again, so the boxes and the switch always
// show m_roles and m_secondFactor.
void NewUserSheet::refresh()
{
    if (m_result)
        return;
    m_checks->configure({.roles = m_roles, .onChanged = [this](cv1::Role role, bool held) {
                             setRole(m_roles, role, held);
                             refresh();
                         }});
    m_switch->configure({.value = m_secondFactor, .onChanged = [this](bool on) {
                             m_secondFactor = on;
                             refresh();
                         }});
    m_create->setBusy(m_busy);
}

// --- roles ---

RolesSheet::RolesSheet(UsersStore* store, cv1::User user, VelmoraSheetHandle<VelmoraDone> handle, QWidget* parent)
    : UserSheetBase(store, handle,
                    {.title = QStringLiteral("Roles of ") + isolatedName(user.username()), .width = rolesWidth}, parent),
      m_user(std::move(user)),
      // An unlisted role number stays in the field: it is spotted here, and
      // left out of the list that the boxes edit.
      m_roles(listedRoles(m_user)),
      m_unknownRole(hasUnlistedRole(m_user))
{
    QVBoxLayout* layout = nullptr;
    QWidget* body = column(&layout);
    // The warning appears only when the user holds a role number outside the known list.
    if (m_unknownRole) {
        auto* warning = new VelmoraBanner(
            {.text = QStringLiteral("This person holds a role this version of Quillane does not know. Update the app "
                                    "to change their roles; saving here would remove it."),
             .tone = VelmoraTone::warning});
        warning->setObjectName(QStringLiteral("roles-unknown"));
        layout->addWidget(warning);
        layout->addSpacing(bannerGap);
    }
    // Filled by refresh from m_roles, which starts as the user's known roles.
    m_checks = new RoleChecks(RoleChecks::Config{});
    layout->addWidget(m_checks);
    layout->addSpacing(bannerGap);
    layout->addWidget(m_errorBanner);
    setContent(body);
    // Made without an action; refresh supplies one, or none while an unknown role is held.
    m_save = new VelmoraButton({.label = QStringLiteral("Save"), .kind = VelmoraButtonKind::primary});
    m_save->setObjectName(QStringLiteral("roles-save"));
    setActions({cancelButton(), m_save});
    refresh();
}

QCoro::Task<> RolesSheet::save()
{
    // Saving would drop the role this console does not know.
    if (m_unknownRole || m_busy)
        co_return;
    // An empty list is refused here, before the store is asked.
    if (m_roles.empty()) {
        setError(QString::fromLatin1(pickARole));
        co_return;
    }
    UsersStore* store = storeOrComplain();
    if (!store)
        co_return;
    QPointer<RolesSheet> self(this);
    // setBusy runs refresh, which marks the Save button busy.
    setBusy(true); // an earlier error stays on show until replaced
    std::optional<QString> failure;
    try {
        // The whole edited list is sent for the user, keyed by user name.
        co_await store->setRoles(qs(m_user.username()), m_roles);
    } catch (...) {
        failure = ApiError::from(std::current_exception()).message();
    }
    if (!self || !isOpen())
        co_return;
    m_busy = false;
    // On success the sheet just closes; there is nothing to show.
    if (!failure) {
        close();
        co_return;
    }
    setError(*failure);
}

void RolesSheet::refresh()
{
    m_checks->configure({.roles = m_roles, .onChanged = [this](cv1::Role role, bool held) {
                             setRole(m_roles, role, held);
                             refresh();
                         }});
    // Starts from the button's current config and changes only busy and the action, so label and
    // kind stay.
    VelmoraButton::Config button = m_save->config();
    button.busy = m_busy;
    // No action, and so disabled, while a role this console does not know is held.
    button.onPressed = m_unknownRole ? std::function<void()>() : [this] { detach(save()); };
    m_save->configure(std::move(button));
}

// --- reset ---

ResetPasswordSheet::ResetPasswordSheet(UsersStore* store, cv1::User user, VelmoraSheetHandle<VelmoraDone> handle,
                                       QWidget* parent)
    : UserSheetBase(store, handle,
                    {.title = QStringLiteral("Reset password of ") + isolatedName(user.username()),
                     .subtitle = QStringLiteral("The server generates a new password and shows it once."),
                     .width = resetWidth},
                    parent),
      m_user(std::move(user))
{
    // Until the server answers, the body holds only the error banner.
    QVBoxLayout* layout = nullptr;
    QWidget* body = column(&layout);
    layout->addWidget(m_errorBanner);
    setContent(body);
    m_go = new VelmoraButton({.label = QStringLiteral("Reset password"),
                              .kind = VelmoraButtonKind::destructive,
                              .onPressed = [this] { detach(reset()); }});
    m_go->setObjectName(QStringLiteral("reset-go"));
    setActions({cancelButton(), m_go});
    refresh();
}

QCoro::Task<> ResetPasswordSheet::reset()
{
    // Once a password has come back, this sheet does not reset again.
    if (m_busy || m_password)
        co_return;
    UsersStore* store = storeOrComplain();
    if (!store)
        co_return;
    QPointer<ResetPasswordSheet> self(this);
    setBusy(true); // an earlier error stays on show until replaced
    std::optional<QString> generated;
    QString failure;
    try {
        // The new password is kept only in this sheet and its SecretView.
        generated = co_await store->resetPassword(qs(m_user.username()));
    } catch (...) {
        failure = ApiError::from(std::current_exception()).message();
    }
    if (!self || !isOpen())
        co_return;
    m_busy = false;
    if (!generated) {
        setError(failure);
        co_return;
    }
    m_password = std::move(generated);
    // The title stays as opened; only the subtitle changes.
    configure({.title = config().title, .subtitle = QStringLiteral("Copy it now; it is not stored."), .width = resetWidth});
    QVBoxLayout* layout = nullptr;
    QWidget* body = column(&layout);
    layout->addWidget(new SecretView(QStringLiteral("New password"), *m_password, QStringLiteral("reset-password")));
    layout->addWidget(m_errorBanner);
    setContent(body);
    // Cleared so refresh no longer reaches the replaced button.
    m_go = nullptr;
    auto* done = new VelmoraButton({.label = QStringLiteral("Done"),
                                    .kind = VelmoraButtonKind::primary,
                                    .onPressed = [handle = m_handle] { handle.close(); }});
    done->setObjectName(QStringLiteral("reset-done"));
    setActions({done});
    // The earlier failure is over: the password has been reset.
    setError(QString());
}

// Only the reset button follows the busy flag, and only while it exists.
void ResetPasswordSheet::refresh()
{
    if (m_go)
        m_go->setBusy(m_busy);
}

} // namespace quillane
