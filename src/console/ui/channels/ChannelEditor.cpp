/*
 * Edits one channel's profile through a ProfileDraft built from the channel. The draft's changed
 * signal, and those of the catalog and rights source, drive refresh, which works out access and
 * reconfigures every field, banner and button. m_channel is the latest channel received; the draft
 * keeps the one it was built from, and differing versions mark the form stale. Saving runs
 * startSave, then runSave, which sends the draft against its own version; success or a conflict
 * reload replaces the draft through reset. While shown, the editor binds the save command and
 * holds the edit guard; hiding releases both.
 */
#include "console/ui/channels/ChannelEditor.h"

#include "console/state/SessionController.h"
#include "console/state/Workspace.h"
#include "console/ui/channels/ChannelRules.h"
#include "console/ui/widgets/EditGuard.h"
#include "console/ui/widgets/Errors.h"
#include "console/ui/widgets/ScreenContext.h"
#include "console/ui/widgets/Sections.h"
#include "core/Async.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/FormRow.h"
#include "kit/Menu.h"
#include "kit/ScrollArea.h"
#include "kit/Tokens.h"
#include "kit/Toggles.h"
#include "rpc/ApiError.h"

#include <QTimer>
#include <QVBoxLayout>

namespace quillane {

namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// The session is held in a QPointer, so permissions and assets give an empty Permissions or null
// once the session is gone. rightsSource is a raw pointer taken once.
ChannelEditor::Services servicesOf(const ScreenContext& context)
{
    ChannelEditor::Services services;
    services.catalog = context.catalog();
    services.commands = context.commands;
    QPointer<SessionController> session = context.session;
    services.rightsSource = session.data();
    services.permissions = [session] { return session ? session->permissions() : Permissions(); };
    services.assets = [session]() -> ConsoleClient* {
        Workspace* workspace = session ? session->workspace() : nullptr;
        return workspace ? &workspace->api() : nullptr;
    };
    services.chooser = context.fileChooser;
    services.edits = context.edits;
    return services;
}

// The draft a reset leaves behind goes only after the frame being built, in
// which fields may still hold its controllers.
void disposeLater(ProfileDraft* draft)
{
    // A null draft is accepted and ignored.
    if (!draft)
        return;
    // Cutting its connections first stops the old draft's signals from reaching refresh during the
    // time it still lives.
    draft->disconnect();
    // The timer waits for the next event loop turn and deleteLater defers once more. Using the
    // draft as the timer's context drops the call if the draft goes first.
    QTimer::singleShot(0, draft, [draft] { draft->deleteLater(); });
}

} // namespace

// Fixed code and label pairs for the genre select, built on the first call and shared afterwards.
const QList<std::pair<QString, QString>>& ChannelEditor::genreOptions()
{
    static const QList<std::pair<QString, QString>> options{
        {u"urn:tva:metadata:cs:ContentCS:2010:1"_qs, u"News"_qs},
        {u"urn:tva:metadata:cs:ContentCS:2010:3.1"_qs, u"Documentary (non-fiction)"_qs},
        {u"urn:tva:metadata:cs:ContentCS:2010:3.4"_qs, u"Drama"_qs},
        {u"urn:tva:metadata:cs:ContentCS:2010:3.5.6"_qs, u"Comedy"_qs},
        {u"urn:tva:metadata:cs:ContentCS:2010:4"_qs, u"Sports"_qs},
        {u"urn:tva:metadata:cs:ContentCS:2010:5"_qs, u"Education / information"_qs},
    };
    return options;
}

ChannelEditor::ChannelEditor(cv1::Channel channel, const ScreenContext& context, QWidget* parent)
    : ChannelEditor(std::move(channel), servicesOf(context), parent)
{
}

ChannelEditor::ChannelEditor(cv1::Channel channel, Services services, QWidget* parent)
    : VelmoraScaffold(parent), m_services(std::move(services)), m_channel(std::move(channel))
{
    setObjectName(u"channel-editor"_qs);
    // The draft must exist before buildForm and refresh, which read it. refresh runs last, once
    // every control exists.
    m_draft = new ProfileDraft(m_channel, this);
    connect(m_draft, &ProfileDraft::changed, this, &ChannelEditor::refresh);
    buildForm();
    if (m_services.catalog)
        connect(m_services.catalog, &Observable::changed, this, &ChannelEditor::refresh);
    if (m_services.rightsSource)
        connect(m_services.rightsSource, &Observable::changed, this, &ChannelEditor::refresh);
    refresh();
}

ChannelEditor::~ChannelEditor()
{
    // Releases the guard and the save command here as well, for an editor destroyed without a hide
    // event.
    if (m_services.edits)
        m_services.edits->release(this);
    if (m_services.commands)
        m_services.commands->unbind(Cmd::save, this);
}

int ChannelEditor::fittingWidth() const
{
    // m_scroll is set by buildForm, which the constructor always runs.
    return m_scroll->fittingWidth();
}

void ChannelEditor::buildForm()
{
    m_bar = new VelmoraNavBar();
    m_revert = new VelmoraButton({.label = u"Revert"_qs, .kind = VelmoraButtonKind::secondary});
    m_revert->setObjectName(u"channel-revert"_qs);
    m_save = new VelmoraButton({.label = u"Save"_qs, .kind = VelmoraButtonKind::primary});
    m_save->setObjectName(u"channel-save"_qs);
    m_bar->setTrailing({m_revert, m_save});
    setNavBar(m_bar);

    // The body goes into its scroll area while still empty: placing a full
    // one measures every row's text once more before the first layout.
    auto* body = new QWidget;
    m_scroll = new VelmoraScrollArea();
    // The pane keeps the form's fitting width where the window allows it;
    // narrower than that, the form scrolls sideways.
    m_scroll->setScrollsSideways(true);
    m_scroll->setContent(body);
    setBody(m_scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(tokens::screen::editor);
    column->setSpacing(tokens::screen::formRowGap);
    m_staleBanner = new VelmoraBanner({.tone = VelmoraTone::warning});
    m_staleBanner->setObjectName(u"channel-stale"_qs);
    m_errorBanner = new VelmoraBanner({.tone = VelmoraTone::danger});
    m_errorBanner->setObjectName(u"channel-error"_qs);
    m_readOnlyBanner = new VelmoraBanner(
        {.text = u"Your role can read this channel but not change it."_qs, .tone = VelmoraTone::accent});
    m_readOnlyBanner->setObjectName(u"channel-read-only"_qs);
    column->addWidget(m_staleBanner);
    column->addWidget(m_errorBanner);
    column->addWidget(m_readOnlyBanner);

    // Each text field is stored with its ProfileDraft member pointer, so refresh can bind it to
    // whichever draft is current. Only the two starred fields pass a key.
    const auto field = [&](const QString& label, TextController ProfileDraft::*controller, const QString& key,
                           VelmoraTextField::Config base, const QString& help = {}, const QString& name = {}) {
        DraftField bound{new VelmoraTextField(), controller, key, std::move(base)};
        if (!name.isEmpty())
            bound.field->setObjectName(name);
        column->addWidget(new VelmoraFormRow({.label = label, .help = help}, bound.field));
        m_fields.push_back(bound);
    };
    // Controls added this way are not in m_fields. refresh configures each one itself.
    const auto row = [&](const QString& label, QWidget* control, const QString& help = {}) {
        column->addWidget(new VelmoraFormRow({.label = label, .help = help}, control));
    };

    column->addWidget(new FormHeading(u"Profile"_qs));
    field(u"Display name *"_qs, &ProfileDraft::displayName, u"displayName"_qs, {}, {}, u"f-displayName"_qs);
    field(u"Short name"_qs, &ProfileDraft::shortName, {}, {}, u"At most 24 characters."_qs, u"f-shortName"_qs);
    m_genre = new VelmoraSelect<QString>();
    m_genre->setObjectName(u"f-genre"_qs);
    row(u"Genre"_qs, m_genre, u"Needed to export the catalogue."_qs);
    field(u"Languages"_qs, &ProfileDraft::languages, {}, {}, u"ISO 639 codes, separated by commas: en, tl"_qs,
          u"f-languages"_qs);
    field(u"Content rating"_qs, &ProfileDraft::rating, {}, {}, {}, u"f-rating"_qs);
    m_carriage = new VelmoraSegmented<int>();
    m_carriage->setObjectName(u"f-carriage"_qs);
    row(u"Carriage class"_qs, m_carriage);
    m_status = new VelmoraSelect<int>();
    m_status->setObjectName(u"f-status"_qs);
    row(u"Status"_qs, m_status);
    field(u"EPG source"_qs, &ProfileDraft::epg, {}, {}, {}, u"f-epg"_qs);

    column->addWidget(new FormHeading(u"Descriptions"_qs));
    const VelmoraTextField::Config shortText{.maxLines = 3, .minLines = 2};
    const VelmoraTextField::Config longText{.maxLines = 6, .minLines = 3};
    field(u"Short (English) *"_qs, &ProfileDraft::shortEn, u"shortEn"_qs, shortText, {}, u"f-shortEn"_qs);
    field(u"Short (Tagalog)"_qs, &ProfileDraft::shortTl, {}, shortText, {}, u"f-shortTl"_qs);
    field(u"Short (Cebuano)"_qs, &ProfileDraft::shortCeb, {}, shortText, {}, u"f-shortCeb"_qs);
    field(u"Long (English)"_qs, &ProfileDraft::longEn, {}, longText, {}, u"f-longEn"_qs);
    field(u"Long (Tagalog)"_qs, &ProfileDraft::longTl, {}, longText, {}, u"f-longTl"_qs);
    field(u"Long (Cebuano)"_qs, &ProfileDraft::longCeb, {}, longText, {}, u"f-longCeb"_qs);

    m_cost = new ContentCostSection();
    m_territory = new TerritoryRightsSection();
    m_logos = new LogosSection({.catalog = m_services.catalog, .assets = m_services.assets,
                                .chooser = m_services.chooser});
    m_technical = new TechnicalSection();
    // Each section gets a gap above it. refresh updates each section with the rights that apply to
    // it.
    for (QWidget* section : {static_cast<QWidget*>(m_cost), static_cast<QWidget*>(m_territory),
                             static_cast<QWidget*>(m_logos), static_cast<QWidget*>(m_technical)}) {
        column->addSpacing(tokens::space::regular);
        column->addWidget(section);
    }
    // The stretch keeps the rows at the top when the pane is taller than the form.
    column->addStretch(1);
}

bool ChannelEditor::isStale() const
{
    // Stale means the latest channel and the draft's base version differ. This happens when
    // setChannel keeps a dirty draft while a newer version arrives.
    return m_channel.version() != m_draft->channel().version();
}

void ChannelEditor::refresh()
{
    const Permissions rights = m_services.permissions ? m_services.permissions() : Permissions();
    const bool dirty = m_draft->dirty();
    const DraftProblems problems = m_draft->problems();
    // catalogue gates the profile fields, selects and territory. commercial (access.cost) gates
    // only the cost section.
    const EditorAccess access = editorAccess(rights, m_busy, dirty);
    const bool catalogue = access.structure;
    const bool commercial = access.cost;
    const cv1::Channel& shown = m_draft->channel();

    const QString storedName = fromStd(shown.profile().display_name());
    // For id "ch-1" at version 7 this gives "ch-1  ·  version 7", with "  ·  by" and the editor
    // appended when updated_by is set.
    QString subtitle = fromStd(shown.id()) + u"  \u00b7  version "_qs + QString::number(shown.version());
    if (!shown.updated_by().empty())
        subtitle += u"  \u00b7  by "_qs + fromStd(shown.updated_by());
    // The title uses the draft's stored channel, so it shows the saved name, not the one being
    // typed, and falls back to the id when that is empty.
    m_bar->configure({.title = storedName.isEmpty() ? fromStd(shown.id()) : storedName, .subtitle = subtitle});

    m_revert->setVisible(dirty);
    m_revert->configure({.label = u"Revert"_qs,
                         .kind = VelmoraButtonKind::secondary,
                         .onPressed = m_busy ? std::function<void()>() : [this] { revert(); }});
    m_save->configure({.label = u"Save"_qs,
                       .kind = VelmoraButtonKind::primary,
                       .busy = m_busy,
                       .onPressed = access.save ? std::function<void()>([this] { save(); }) : std::function<void()>()});

    const bool stale = isStale();
    m_staleBanner->setVisible(stale);
    if (stale)
        m_staleBanner->configure({.text = u"Changed by "_qs + fromStd(m_channel.updated_by()) + u" (version "_qs
                                          + QString::number(m_channel.version())
                                          + u"). Saving will ask you to reload."_qs,
                                  .tone = VelmoraTone::warning});
    m_errorBanner->setVisible(!m_error.isEmpty());
    m_errorBanner->configure({.text = m_error, .tone = VelmoraTone::danger});
    m_readOnlyBanner->setVisible(access.readOnly);

    // After a reset this binds the same widgets to the new draft's controllers.
    for (const DraftField& bound : m_fields)
        bound.update(*m_draft, catalogue, problems);

    // The handlers hold the draft through a QPointer, so a call that arrives after a reset has
    // deleted it does nothing.
    QPointer<ProfileDraft> draft(m_draft);
    VelmoraSelect<QString>::Config genre{.options = genreOptions(), .value = m_draft->genre(),
                                         .placeholder = u"Choose"_qs};
    const QString current = m_draft->genre();
    // A stored genre outside the fixed list is added with its code as its label, so the select can
    // still show it.
    if (!current.isEmpty()
        && std::none_of(genre.options.begin(), genre.options.end(), [&](const auto& o) { return o.first == current; }))
        genre.options.append({current, current});
    // Without the catalogue right the select gets no handler, so choosing a value does not change
    // the draft.
    if (catalogue)
        genre.onChanged = [draft](const QString& value) {
            if (draft)
                draft->set({.genre = value});
        };
    m_genre->configure(std::move(genre));

    VelmoraSegmented<int>::Config carriage{.segments = {{cv1::CARRIAGE_CLASS_MUST_CARRY, u"Must-carry"_qs},
                                                        {cv1::CARRIAGE_CLASS_FREE, u"Free"_qs},
                                                        {cv1::CARRIAGE_CLASS_PAY, u"Pay"_qs}},
                                           .value = m_draft->carriage()};
    if (catalogue)
        carriage.onChanged = [draft](const int& value) {
            if (draft)
                draft->set({.carriage = value});
        };
    m_carriage->configure(std::move(carriage));

    VelmoraSelect<int>::Config status{.options = {{cv1::CHANNEL_STATUS_REQUESTED, u"Requested"_qs},
                                                  {cv1::CHANNEL_STATUS_ON_AIR, u"On air"_qs},
                                                  {cv1::CHANNEL_STATUS_SUSPENDED, u"Suspended"_qs},
                                                  {cv1::CHANNEL_STATUS_RETIRED, u"Retired"_qs}},
                                      .value = m_draft->status(),
                                      .placeholder = u"Choose"_qs};
    if (catalogue)
        status.onChanged = [draft](const int& value) {
            if (draft)
                draft->set({.status = value});
        };
    m_status->configure(std::move(status));

    m_cost->update(*m_draft, commercial, problems);
    m_territory->update(*m_draft, catalogue, problems);
    // Logos read m_channel, not the draft, and follow their own right.
    m_logos->update(m_channel, access.logos);
    std::optional<QString> bundleLabel;
    // The label is set only when the catalog exists, the channel has a bundle id and the catalog
    // knows that id.
    if (m_services.catalog && !shown.bundle_id().empty())
        if (auto bundle = m_services.catalog->bundleById(fromStd(shown.bundle_id())))
            bundleLabel = fromStd(bundle->label());
    m_technical->update(shown, bundleLabel);
}

void ChannelEditor::setChannel(const cv1::Channel& channel)
{
    const bool sameId = channel.id() == m_channel.id();
    m_channel = channel;
    // Same id and dirty: the edits are kept, and a newer version only marks them stale. Same id
    // and same version: nothing to replace. Otherwise, including a different id with unsaved
    // edits, the draft is replaced. For example, a clean draft at version 3 receiving version 4
    // resets to 4.
    if (sameId && (m_draft->dirty() || channel.version() == m_draft->channel().version())) {
        refresh();
        return;
    }
    reset(channel);
}

void ChannelEditor::reset(const cv1::Channel& channel)
{
    ProfileDraft* old = m_draft;
    // The new draft is connected and bound by refresh before the old one is handed to
    // disposeLater.
    m_draft = new ProfileDraft(channel, this);
    connect(m_draft, &ProfileDraft::changed, this, &ChannelEditor::refresh);
    // The error belonged to the previous draft.
    m_error.clear();
    refresh();  // rebinds the same fields to the new draft's controllers
    disposeLater(old);
}

void ChannelEditor::revert()
{
    reset(m_channel);
}

void ChannelEditor::save()
{
    // detach runs the save without waiting for it.
    if (startSave())
        detach(runSave());
}

bool ChannelEditor::startSave()
{
    const Permissions rights = m_services.permissions ? m_services.permissions() : Permissions();
    // save can also come from the save command, so the access check is made again here rather than
    // relying on the button.
    if (!editorAccess(rights, m_busy, m_draft->dirty()).save)
        return false;
    const DraftProblems problems = m_draft->problems();
    if (!problems.isEmpty()) {
        // Only the first problem is shown, in the error banner, and nothing is sent.
        showError(problems.first());
        return false;
    }
    if (!m_services.catalog)
        return false;
    // Setting busy before refresh turns the form read-only and the save button busy.
    m_busy = true;
    m_error.clear();
    // The form turns read-only: the focus stays put instead of moving on.
    m_focusHold.hold();
    refresh();
    return true;
}

QCoro::Task<bool> ChannelEditor::saveForLeave()
{
    QPointer<ChannelEditor> self(this);
    if (!startSave())
        co_return false;
    co_await runSave();
    // The result is true only if the editor survived the save and its draft is no longer dirty. A
    // conflict or a refusal leaves it dirty, so the result is false. The check on self comes
    // first, so a destroyed editor is never read.
    co_return self && !m_draft->dirty();
}

QCoro::Task<> ChannelEditor::runSave()
{
    QPointer<ChannelEditor> self(this);
    // startSave already checked for a catalog. The QPointer tells whether it survived the await
    // for the reload.
    QPointer<CatalogStore> catalog = m_services.catalog;
    // The draft's channel supplies the expected version, not the store's.
    const cv1::Channel base = m_draft->channel();
    const cv1::ChannelProfile profile = m_draft->toProfile();
    std::optional<cv1::Channel> saved;
    std::exception_ptr failure;
    try {
        saved = co_await catalog->saveProfile(base, profile);
    } catch (...) {
        failure = std::current_exception();
    }
    // The editor was destroyed during the await, so no member may be touched.
    if (!self)
        co_return;
    if (saved) {
        // m_channel is set first so the new draft and m_channel share a version and the form is
        // not stale.
        m_channel = *saved;
        reset(*saved);
    } else {
        // A conflict asks the user. "Keep editing" leaves the draft and its edits as they were.
        const ApiError error = ApiError::from(failure);
        if (error.isConflict()) {
            const bool reload = co_await showConflict(this, u"This channel"_qs);
            if (!self)
                co_return;
            // Reload replaces the draft with the fresh channel, dropping the edits. If the reload
            // fails, nothing changes.
            if (reload && catalog) {
                std::optional<cv1::Channel> fresh;
                try {
                    fresh = co_await catalog->reloadChannel(fromStd(base.id()));
                } catch (...) {
                    // Not reported: the draft stays as it was.
                }
                if (!self)
                    co_return;
                if (fresh) {
                    m_channel = *fresh;
                    reset(*fresh);
                }
            }
        } else {
            // busy is cleared before showError, whose refresh would otherwise show the form still
            // busy.
            m_busy = false;
            showError(error.message());
        }
    }
    // Every path that keeps the editor ends here. Releasing the focus hold pairs with the hold
    // taken in startSave.
    m_busy = false;
    refresh();
    m_focusHold.release();
}

void ChannelEditor::showError(const QString& message)
{
    m_error = message;
    refresh();
    // The banner sits at the top of the form, which may be scrolled far down.
    m_scroll->reveal(m_errorBanner);
}

void ChannelEditor::bindSave()
{
    // Binds on each show; hideEvent and the destructor unbind.
    if (m_services.commands)
        m_services.commands->bind(Cmd::save, this, [this] { save(); });
}

void ChannelEditor::showEvent(QShowEvent* event)
{
    VelmoraScaffold::showEvent(event);
    bindSave();
    // The callbacks read m_draft when called, so they see the current draft after any reset. save
    // goes through saveForLeave so the guard learns whether the edits are gone.
    if (m_services.edits)
        m_services.edits->hold(this, {.subject = u"this channel"_qs,
                                      .dirty = [this] { return m_draft->dirty(); },
                                      .save = [this] { return saveForLeave(); },
                                      .discard = [this] { revert(); }});
}

void ChannelEditor::hideEvent(QHideEvent* event)
{
    VelmoraScaffold::hideEvent(event);
    // A hidden editor neither answers the save command nor asks about unsaved edits.
    if (m_services.commands)
        m_services.commands->unbind(Cmd::save, this);
    if (m_services.edits)
        m_services.edits->release(this);
}

} // namespace quillane
