#pragma once
// The channels section: the catalogue's channels in a sortable, filtered
// table; the editor of a single selected channel, or a summary with bundle
// actions for several; and a row menu to copy ids and move channels between
// bundles.

#include "console/state/CatalogStore.h"
#include "console/ui/channels/ChannelColumns.h"
#include "console/ui/channels/ChannelOrder.h"
#include "console/ui/widgets/ScreenContext.h"
#include "kit/Menu.h"
#include "kit/Scaffold.h"
#include "kit/Table.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillane {

class AppCommands;
class MultiSummary;
class Navigation;
class SessionController;
class TextController;
class VelmoraBanner;
class VelmoraButton;
class VelmoraSearchField;
class VelmoraSplitPane;
class VelmoraSwitch;

class ChannelsScreen : public VelmoraScaffold {
    Q_OBJECT
public:
    ChannelsScreen(CatalogStore* store, SessionController* session, AppCommands* commands, Navigation* navigation,
                   QWidget* parent = nullptr);
    // In the console: the catalogue store of the context's scope, its
    // session, commands and navigation; the editors it makes get the whole
    // context.
    ChannelsScreen(const ScreenContext& context, QWidget* parent);
    ~ChannelsScreen() override;

    VelmoraTable<ChannelRow>* table() const { return m_table; }
    VelmoraSearchField* searchField() const { return m_searchField; }
    const VelmoraKeySet& selection() const { return m_selected; }
    // The detail pane's view: the empty text, the editor or the summary.
    QWidget* detail() const { return m_detail; }

    // The row menu for `ids`, in their order.
    QList<VelmoraMenuItem> rowMenu(const QStringList& ids);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void dependenciesChanged();
    void takePending();
    void refresh();
    // Gives the table `filtered` (the store's filtered rows) unless it
    // shows those already.
    void configureTable(std::vector<ChannelRow> filtered, bool loaded);
    void refreshFilters();
    void showDetail();
    // Scrolls the row of a channel opened from another screen into view,
    // once the table shows rows.
    void revealPending();
    void focusSearch();
    void reload();
    void select(VelmoraKeySet keys);
    // A choice in the table: asks the edit guard before the detail changes.
    void changeSelection(const VelmoraKeySet& keys);
    // The table's key of each channel, by its place in the store's list,
    // made again only when the list is replaced: a keystroke then costs no
    // new string per row.
    void updateRowKeys();
    QString rowKey(ChannelRow channel) const;
    // The store's channels for `ids`, in their order; unknown ids skipped.
    // Valid until the store next notifies.
    std::vector<ChannelRow> channelsFor(const QStringList& ids);
    // channelsFor(the selection), looked up again only when the selection or
    // the store's channel list changed.
    const std::vector<ChannelRow>& selectedChannels();
    void setDetail(QWidget* detail, const QString& key);
    // Puts the store's channels for `ids` in `bundle` (none: out of theirs).
    QCoro::Task<> assign(QStringList ids, std::optional<cv1::Bundle> bundle);

    ChannelsScreen(CatalogStore* store, SessionController* session, AppCommands* commands, Navigation* navigation,
                   const ScreenContext& editorContext, QWidget* parent);

    QPointer<CatalogStore> m_store;
    QPointer<SessionController> m_session;
    QPointer<AppCommands> m_cmds;
    QPointer<Navigation> m_navigation;
    // What the editors made here work with: the console's context, or none
    // when the screen was given its dependencies one by one.
    ScreenContext m_editorContext;
    VelmoraKeySet m_selected;
    quint64 m_selectionRevision = 0; // counts the changes of m_selected
    // What the table was last given: the store's lists by revision (each
    // replaced list gets a new one), the selection, and the rows, which
    // point into the channel list.
    struct TableShows {
        quint64 channels = 0;
        quint64 bundles = 0;
        quint64 selection = 0;
        bool loaded = false;
        std::vector<ChannelRow> rows;
        friend bool operator==(const TableShows&, const TableShows&) = default;
    };
    std::optional<TableShows> m_tableShows;
    QList<std::pair<QString, QString>> m_bundleOptions; // of the bundle filter
    quint64 m_bundleOptionsRevision = 0;                // of the bundles they were made from
    // The store's channels for m_selected and the list they point into.
    // The store only ever replaces a channel in place by one with the same
    // id, so they stay right until the list itself is replaced; held weakly,
    // so that the store's next change never has to copy the list.
    std::vector<ChannelRow> m_resolved;
    std::weak_ptr<const std::vector<cv1::Channel>> m_resolvedIn;
    bool m_resolvedValid = false;
    std::vector<QString> m_rowKeys;
    QHash<QString, size_t> m_rowIndex; // back from a key to its place, made on demand
    std::weak_ptr<const std::vector<cv1::Channel>> m_rowKeysOf;
    ChannelOrder m_order; // each channel's place when sorted, kept per list
    std::optional<QString> m_reveal;

    TextController* m_search;
    VelmoraSearchField* m_searchField;
    VelmoraButton* m_refresh;
    VelmoraSelect<int>* m_carriage;
    VelmoraSelect<QString>* m_bundle;
    VelmoraSwitch* m_unbundled;
    VelmoraBanner* m_banner;
    VelmoraSplitPane* m_split;
    VelmoraTable<ChannelRow>* m_table;
    QPointer<QWidget> m_detail;
    QString m_detailKey;
    MultiSummary* m_summary; // the detail pane for several channels
};

} // namespace quillane
