#pragma once
// The third tab of the publish screen: whether the catalogue may be
// exported, the acknowledgements, the note, the export or request, the
// approvals, the last export and the history.
//
// Every part is made once (a part shown only under a condition when it is
// first wanted) and configured on each store change, so the note being
// typed, the focus and the scroll position survive.

#include "console/state/PublishStore.h"
#include "console/ui/publish/PublishParts.h"
#include "kit/Table.h"

#include <QPointer>

namespace quillane {

class ApprovalsSection;
class ImpactView;
class TextController;
class VelmoraButton;
class VelmoraFormRow;
class VelmoraTextField;

class ExportTab : public QWidget {
    Q_OBJECT
public:
    ExportTab(PublishStore* store, bool mayExport, bool isOwner, QString username, QWidget* parent = nullptr);

    // The signed-in user's rights as they are now; the next refresh shows
    // them.
    void setRights(bool mayExport, bool isOwner, const QString& username);
    void refresh();

private:
    class Acknowledgements;
    class Exported;

    // The block, error, second-person and stale banners and the impact.
    QList<QWidget*> banners(const PublishStore& store);
    QWidget* acknowledgements(PublishStore& store);
    void showGo(PublishStore& store);
    QWidget* exported(const PublishStore& store);
    void showExports(const PublishStore& store);

    QPointer<PublishStore> m_store;
    bool m_mayExport;
    TextController* m_note;
    publish::TabFrame m_frame;

    QPointer<VelmoraBanner> m_blocked;
    QPointer<VelmoraBanner> m_error;
    QPointer<VelmoraBanner> m_secondPerson;
    QPointer<ImpactView> m_impact;
    QPointer<VelmoraBanner> m_stale;
    QPointer<Acknowledgements> m_acks;
    QPointer<VelmoraBanner> m_role;
    VelmoraTextField* m_noteField;
    VelmoraFormRow* m_noteRow;
    VelmoraButton* m_go;
    QWidget* m_goRow;
    ApprovalsSection* m_approvals;
    QPointer<Exported> m_exported;
    QWidget* m_exportsTitle;
    VelmoraTable<cv1::Export>* m_table;
    QWidget* m_exportsBox;
};

} // namespace quillane
