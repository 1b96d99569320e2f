/*
 * Builds and keeps current the pending-approvals part of the export tab: a titled section holding
 * one RequestCard per export request in the PublishStore. refresh rebuilds it from the store's
 * request list and drops the section when that list is null or empty. Cards are reused by request
 * id through m_cards.sync, and reject reasons live in m_reasons, so typed text survives a rebuild.
 * followScope and takeUsers keep a connection to the workspace scope's users store only while the
 * user is an owner; both the scope's storesChanged and the store's changed signal lead back to
 * refresh. An empty user list is reloaded only once the section has been shown.
 */
#include "console/ui/publish/ApprovalsSection.h"

#include "console/state/UsersStore.h"
#include "console/ui/widgets/WorkspaceScope.h"
#include "console/ui/publish/PublishParts.h"
#include "console/ui/publish/RequestCard.h"
#include "console/ui/widgets/FirstFrame.h"
#include "console/ui/widgets/Format.h"
#include "core/Async.h"
#include "kit/List.h"
#include "kit/TextController.h"
#include "wire/Text.h"

#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quillane {

ApprovalsSection::ApprovalsSection(PublishStore* store, QString username, bool mayExport, bool isOwner,
                                   QWidget* parent)
    : QWidget(parent), m_store(store),
      m_rights{.username = std::move(username), .mayExport = mayExport, .isOwner = isOwner}
{
    setObjectName(QStringLiteral("approvals"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // takeUsers runs before the first refresh so that, when a scope is found, cards already get
    // the owner's user list.
    takeUsers();
    refresh();
}

void ApprovalsSection::setRights(const QString& username, bool mayExport, bool isOwner)
{
    m_rights = {.username = username, .mayExport = mayExport, .isOwner = isOwner};
    takeUsers();
}

void ApprovalsSection::followScope()
{
    WorkspaceScope* scope = WorkspaceScope::of(this);
    // Leaving early on the same scope keeps storesChanged connected only once; the disconnect
    // below stops a previous scope's signal from still refreshing this section.
    if (!scope || scope == m_scope)
        return;
    // A sign-in or a sign-out hands out other stores.
    if (m_scope)
        disconnect(m_scope, nullptr, this, nullptr);
    m_scope = scope;
    connect(scope, &WorkspaceScope::storesChanged, this, [this] {
        takeUsers();
        refresh();
    });
}

void ApprovalsSection::takeUsers()
{
    followScope();
    // Only owners read the user list.
    UsersStore* users = m_rights.isOwner && m_scope ? &m_scope->users() : nullptr;
    // An unchanged store is left as it is, so its changed signal is never connected twice.
    if (users == m_users)
        return;
    if (m_users)
        disconnect(m_users, nullptr, this, nullptr);
    m_users = users;
    if (!users)
        return;
    connect(users, &Observable::changed, this, &ApprovalsSection::refresh);
    // A store taken while shown is filled after the current frame; the
    // first showing does it for the one taken before.
    if (m_firstShown && isVisible())
        QTimer::singleShot(0, this, [this] {
            // Visibility is checked again because the section may be hidden before the deferred
            // call runs.
            if (isVisible())
                reloadUsersWhenEmpty();
        });
}

void ApprovalsSection::reloadUsersWhenEmpty()
{
    // Only an empty list that is not already loading is reloaded, so showing the section again
    // does not fetch a filled list twice.
    if (m_users && m_users->users()->empty() && !m_users->loading())
        detach(m_users->reload());
}

void ApprovalsSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startAfterFirstFrame(this, m_firstShown, [this] { reloadUsersWhenEmpty(); });
}

TextController* ApprovalsSection::reason(const QString& id)
{
    auto found = m_reasons.find(id);
    // An existing controller is returned so the reason typed for an id outlives its card;
    // controllers are children of the section and are never removed from the map.
    if (found != m_reasons.end())
        return found.value();
    auto* controller = new TextController(this);
    m_reasons.insert(id, controller);
    return controller;
}

RequestCard* ApprovalsSection::makeCard(const QString& id)
{
    return new RequestCard(id, m_store, reason(id), [this, id] { toggle(id); });
}

void ApprovalsSection::toggle(const QString& id)
{
    // QSet::remove returns false when the id is absent, so one call adds the id and the next
    // removes it.
    if (!m_shown.remove(id))
        m_shown.insert(id);
    refresh();
}

void ApprovalsSection::refresh()
{
    const ExportRequestList* list = m_store ? &m_store->requests() : nullptr;
    if (!list || !*list || (*list)->empty()) {
        publish::drop(m_section);
        m_section = nullptr;
        m_cards = {}; // they went with the section
        return;
    }
    // The count covers only requests that pass isOpen, e.g. three requests with one open give
    // "Pending approvals (1)".
    const auto open = std::count_if((*list)->begin(), (*list)->end(), isOpen);
    VelmoraSection* section = publish::partIf(true, m_section, [this] {
        auto* made = new VelmoraSection;
        m_column->addWidget(made);
        return made;
    });
    section->configure({.title = QStringLiteral("Pending approvals (") + formatCount(open) + QLatin1Char(')')});
    // One card per id: a repeated id (the server sends none) shows once.
    std::vector<cv1::PendingExport> requests;
    QStringList ids;
    for (cv1::PendingExport& request : shownRequests(**list)) {
        const QString id = qs(request.id());
        if (ids.contains(id))
            continue;
        ids.append(id);
        requests.push_back(std::move(request));
    }
    // sync returns the cards in the order of ids, so cards[i] pairs with ids[i] and requests[i].
    const QList<RequestCard*> cards = m_cards.sync(ids, [this](const QString& id) { return makeCard(id); });
    // Non-owners have no users store, so their cards get a null user list.
    const std::vector<cv1::User>* users = m_users && m_users->users() ? m_users->users().get() : nullptr;
    for (qsizetype i = 0; i < cards.size(); ++i)
        cards[i]->configure({.request = requests[size_t(i)],
                             .rights = m_rights,
                             .busy = m_store->busy(),
                             .shown = m_shown.contains(ids[i]),
                             .users = users});
    section->setChildren(asWidgets(cards));
}

} // namespace quillane
