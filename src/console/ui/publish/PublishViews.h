#pragma once
// The publish section: the screen with its three tabs (validate, diff,
// export), the impact view the tabs and the approval cards share, and the
// approvals section of the export tab.

#include "console/state/PublishStore.h"
#include "console/ui/publish/DiffListing.h"
#include "console/ui/publish/FindingListing.h"
#include "kit/Scaffold.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>

#include <functional>

class QVBoxLayout;

namespace quillane {

class AppCommands;
class Navigation;
class SessionController;
struct ScreenContext;
class TextController;
class UsersStore;
class WorkspaceScope;
class VelmoraButton;
class VelmoraIcon;
class VelmoraScrollArea;
class VelmoraTextField;
template <typename T>
class VelmoraSegmented;

// What a change means for subscribers: the access changes and, package by
// package, the channels gained and lost, the devices and the revenue at
// risk. Every identifier inside starts with `keyPrefix`.
class ImpactView : public QWidget {
    Q_OBJECT
public:
    ImpactView(const google::protobuf::RepeatedPtrField<cv1::AccessChange>& accessChanges,
               const cv1::Impact* impact, const QString& keyPrefix, QWidget* parent = nullptr);

    static QString channelList(const QStringList& names);
};

// Findings of the last validation, grouped; a group opens on a click.
class ValidateTab : public QWidget {
    Q_OBJECT
public:
    ValidateTab(PublishStore* store, std::function<void(QString, QString)> onOpen, QWidget* parent = nullptr);

    void refresh();

    // The rows of the open group of `code`, or null while it is closed.
    FindingListing* listing(const QString& code) const;

private:
    // What the tab last showed: busy notifications change none of it.
    struct Shown {
        quint64 revision;
        bool stale;
        QString error;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    // A group's box: its rows are made when it opens and dropped when it
    // closes, without touching the other groups.
    struct GroupBox {
        QString code;
        QPointer<QWidget> box;
        QPointer<QWidget> header;
        QPointer<VelmoraIcon> chevron;
        QPointer<FindingListing> listing;
    };

    void toggle(const QString& key);
    void showRows(const QString& key);
    void orderTabStops();

    QPointer<PublishStore> m_store;
    std::function<void(QString, QString)> m_onOpen;
    QSet<QString> m_expanded;
    VelmoraScrollArea* m_scroll;
    std::optional<Shown> m_shown;
    std::vector<FindingGroup> m_groups;
    QHash<QString, GroupBox> m_boxes; // by group key
};

// The last diff, object by object and field by field.
class DiffTab : public QWidget {
    Q_OBJECT
public:
    explicit DiffTab(PublishStore* store, QWidget* parent = nullptr);

    void refresh();

    DiffListing* listing() const { return m_listing; }

private:
    // What the tab was last built for: the store's diff and stale flag.
    struct Built {
        quint64 revision;
        bool stale;
        friend bool operator==(const Built&, const Built&) = default;
    };

    QPointer<PublishStore> m_store;
    VelmoraScrollArea* m_scroll;
    std::optional<Built> m_built;
    QPointer<QWidget> m_head;
    QVBoxLayout* m_headColumn = nullptr;
    QList<QPointer<QWidget>> m_headParts;
    QPointer<DiffListing> m_listing;
};

// The export requests, who may approve them and the decisions.
class ApprovalsSection : public QWidget {
    Q_OBJECT
public:
    ApprovalsSection(PublishStore* store, QString username, bool mayExport, bool isOwner, QWidget* parent = nullptr);
    ~ApprovalsSection() override;

    // The signed-in user's rights as they are now; the next refresh shows
    // them. An owner's section follows the user list, others' do not.
    void setRights(const QString& username, bool mayExport, bool isOwner);
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Follows the users store of the workspace scope while `m_isOwner`.
    void takeUsers();
    void reloadUsersWhenEmpty();

    QWidget* card(const cv1::PendingExport& request);
    TextController* reason(const QString& id);
    void updateReject(const QString& id);

    struct Reject {
        QPointer<VelmoraButton> button;
        cv1::PendingExport request;
    };

    QPointer<PublishStore> m_store;
    QString m_username;
    bool m_mayExport;
    bool m_isOwner;
    QMap<QString, TextController*> m_reasons;
    QMap<QString, VelmoraTextField*> m_reasonFields;
    QMap<QString, Reject> m_rejects;
    QSet<QString> m_shown;
    QPointer<WorkspaceScope> m_scope;
    QPointer<UsersStore> m_users;
    bool m_firstShown = false;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
};

// Whether the catalogue may be exported, the acknowledgements, the note,
// the export or request, the approvals, the last export and the history.
class ExportTab : public QWidget {
    Q_OBJECT
public:
    ExportTab(PublishStore* store, bool mayExport, bool isOwner, QString username, QWidget* parent = nullptr);

    // The signed-in user's rights as they are now; the next refresh shows
    // them.
    void setRights(bool mayExport, bool isOwner, const QString& username);
    void refresh();

private:
    QPointer<PublishStore> m_store;
    bool m_mayExport;
    TextController* m_note;
    VelmoraTextField* m_noteField;
    ApprovalsSection* m_approvals;
    VelmoraScrollArea* m_scroll;
};

class PublishScreen : public VelmoraScaffold {
    Q_OBJECT
public:
    enum class Tab { validate, diff, export_ };

    PublishScreen(SessionController* session, PublishStore* store, Navigation* navigation, AppCommands* commands,
                  QWidget* parent = nullptr);
    // In the console: the session, navigation and commands of the context
    // and the publish store of its scope.
    PublishScreen(const ScreenContext& context, QWidget* parent);
    ~PublishScreen() override;

    Tab tab() const { return m_tab; }
    QWidget* tabView() const { return m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void showTab(Tab tab);
    void refreshAll();
    QString username() const;

    QPointer<SessionController> m_session;
    QPointer<PublishStore> m_store;
    QPointer<Navigation> m_navigation;
    QPointer<AppCommands> m_cmds;
    Tab m_tab = Tab::validate;
    bool m_firstShown = false;
    VelmoraSegmented<Tab>* m_segments;
    VelmoraButton* m_validate;
    QVBoxLayout* m_bodyColumn;
    QWidget* m_view = nullptr;
};

} // namespace quillane
