#pragma once
// The export requests, who may approve them and the decisions, inside the
// export tab. One card per request, kept by request id, so a reason being
// typed and the focus survive every store change.

#include "console/state/PublishStore.h"
#include "console/ui/publish/PublishRules.h"
#include "kit/Children.h"

#include <QMap>
#include <QPointer>
#include <QSet>

class QVBoxLayout;

namespace quillane {

class RequestCard;
class TextController;
class UsersStore;
class VelmoraSection;
class WorkspaceScope;

class ApprovalsSection : public QWidget {
    Q_OBJECT
public:
    ApprovalsSection(PublishStore* store, QString username, bool mayExport, bool isOwner, QWidget* parent = nullptr);

    // The signed-in user's rights as they are now; the next refresh shows
    // them. An owner's section follows the user list, others' do not.
    void setRights(const QString& username, bool mayExport, bool isOwner);
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Follows the users store of the workspace scope while the user is an
    // owner.
    void takeUsers();
    void followScope();
    void reloadUsersWhenEmpty();
    // The reject reason of request `id`: made on first use, kept with the
    // section.
    TextController* reason(const QString& id);
    RequestCard* makeCard(const QString& id);
    void toggle(const QString& id);

    QPointer<PublishStore> m_store;
    PublishRights m_rights;
    QMap<QString, TextController*> m_reasons;
    QSet<QString> m_shown; // closed requests whose impact is open
    QPointer<WorkspaceScope> m_scope;
    QPointer<UsersStore> m_users;
    bool m_firstShown = false;
    QVBoxLayout* m_column;
    QPointer<VelmoraSection> m_section;
    VelmoraKeyedWidgets<RequestCard> m_cards;
};

} // namespace quillane
