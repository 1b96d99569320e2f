#pragma once
// The audit section: the server's audit trail, filtered on the server by
// user, object type and object id, loaded 100 entries at a time and sorted
// in the table; the selected entry's JSON before and after the change
// beside it.

#include "console/state/AuditStore.h"
#include "kit/Scaffold.h"
#include "kit/Table.h"

#include <QPointer>

class QStackedWidget;
class QVBoxLayout;

namespace quillane {

class AppCommands;
class MonospaceText;
struct ScreenContext;
class TextController;
class VelmoraBanner;
class VelmoraButton;
class VelmoraEmpty;
class VelmoraSplitPane;
class VelmoraTextField;
template <typename T>
class VelmoraSelect;

// One entry's change: headline, then "Before" and "After" with the JSON as
// stored ("(none)" when empty).
class AuditDetail : public QWidget {
    Q_OBJECT
public:
    explicit AuditDetail(QWidget* parent = nullptr);

    void setEntry(const cv1::AuditEntry& entry);
    VelmoraLabel* headline() const { return m_headline; }
    MonospaceText* before() const { return m_before; }
    MonospaceText* after() const { return m_after; }

private:
    VelmoraLabel* m_headline;
    MonospaceText* m_before;
    MonospaceText* m_after;
};

class AuditScreen : public VelmoraScaffold {
    Q_OBJECT
public:
    // Object types of the filter, in menu order; the empty value is any.
    static const QList<std::pair<QString, QString>>& objectTypes();

    // `store` and `commands` belong to the session and the root; the screen
    // may outlive the store (a sign-out) and then shows and does nothing.
    AuditScreen(AuditStore* store, AppCommands* commands, QWidget* parent = nullptr);
    // In the console: the audit store of the context's scope and its commands.
    AuditScreen(const ScreenContext& context, QWidget* parent);
    ~AuditScreen() override;

    VelmoraTable<cv1::AuditEntry>* table() const { return m_table; }
    AuditDetail* detail() const { return m_detail; }
    const VelmoraKeySet& selection() const { return m_selected; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Hands the typed filters to the store and starts a reload, unawaited.
    void apply();
    void refresh();
    QWidget* filterBar();
    std::optional<cv1::AuditEntry> selectedEntry() const;

    QPointer<AuditStore> m_store;
    QPointer<AppCommands> m_cmds;
    TextController* m_user;
    TextController* m_objectId;
    QString m_objectType;
    VelmoraKeySet m_selected;
    bool m_firstShown = false;

    VelmoraButton* m_refresh;
    VelmoraTextField* m_userField;
    VelmoraSelect<QString>* m_typeSelect;
    VelmoraTextField* m_idField;
    VelmoraBanner* m_banner;
    VelmoraTable<cv1::AuditEntry>* m_table;
    VelmoraButton* m_more;
    VelmoraSplitPane* m_pane;
    QStackedWidget* m_detailStack;
    AuditDetail* m_detail;
    VelmoraEmpty* m_empty;
};

} // namespace quillane
