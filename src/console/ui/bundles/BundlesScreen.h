#pragma once
// The bundles section: the number plan as a ruler over a board that
// scrolls sideways, one column for the channels without a bundle and one
// per bundle by the start of its range. Cards are selected, dragged into
// another column (the assign sheet), dragged before or after a card of
// their bundle, or stepped with Alt+Up and Alt+Down.
//
// The board derives its model from the catalogue in one pass on every
// change and keeps its columns by bundle id, so typing in a range row,
// scroll positions, focus and a drag survive. Columns are made as they come
// into view (the board keeps the width of those not made yet, so scrolling
// and jumping land right); only the columns in view work out their cards
// and are configured again on a change, and only their range rows evaluate
// previews. A column that comes into view later works out its cards then.

#include "console/ui/bundles/BoardColumn.h"
#include "console/ui/bundles/BundlesBoard.h"
#include "console/ui/bundles/BoardModel.h"
#include "console/ui/bundles/BoardRules.h"
#include "console/ui/bundles/BundleSupport.h"
#include "console/ui/bundles/RenumberActions.h"
#include "console/ui/widgets/EditGuard.h"
#include "kit/Scaffold.h"
#include "kit/Tokens.h"

#include <QPointer>

class QPropertyAnimation;
class QScrollArea;
class QStackedWidget;

namespace quillane {

class AppCommands;
class BundleRangeRow;
class Navigation;
class SessionController;
struct ScreenContext;
class VelmoraButton;
class VelmoraEmpty;
class VelmoraRangeRuler;

class BundlesScreen : public VelmoraScaffold {
    Q_OBJECT
public:
    static constexpr int jumpStep = BundlesBoard::step;
    static constexpr int boardPadding = BundlesBoard::padding;

    // `rights` tells what the user may do; `navigation` and `commands` may
    // be null (no pending bundle, no menu commands).
    BundlesScreen(CatalogStore* store, RightsSource rights, Navigation* navigation, AppCommands* commands,
                  QWidget* parent = nullptr);
    // In the console: the catalogue store of the context's scope, the
    // rights of its session, its navigation and its commands.
    BundlesScreen(const ScreenContext& context, QWidget* parent);
    ~BundlesScreen() override;

    // The guard that the bundle and assign sheets hold while they have
    // typed edits; none: they close without asking.
    void setEditGuard(EditGuard* guard) { m_edits = guard; }

    const QStringList& selection() const { return m_selected; }
    BundlesBoard* board() const { return m_board; }
    QScrollArea* boardScroll() const { return m_scroll; }
    VelmoraRangeRuler* ruler() const { return m_ruler; }
    // The column of a bundle (empty: Unbundled), made when it is not yet.
    BoardColumn* column(const QString& bundleId);
    // The column that shows the card of `channelId`, or null.
    BoardColumn* columnOfCard(const QString& channelId);
    // How many columns are made (those that have come into view).
    int madeColumns() const { return int(m_made.size()); }
    void setJumpDuration(int ms) { m_jumpMs = ms; }
    bool renumbering() const { return m_renumbering; }

    void tap(const QString& id, Qt::KeyboardModifiers modifiers);
    bool key(QKeyEvent* event);
    void drop(const QStringList& ids, std::optional<cv1::Bundle> bundle);
    void reorder(const cv1::Bundle& bundle, const QString& moved, const QString& target, bool after);
    void jumpTo(const QString& bundleId);
    void newBundle();
    void refreshAll();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    // After the selection changed: the subtitle, "Clear selection" and the
    // cards in view, without deriving the board again.
    void selectionChanged();
    void showSubtitle();
    // Makes and configures the columns in view (and one on either side),
    // and tells the range rows which of them are in view.
    void updateLive();
    BoardColumn* ensureColumn(qsizetype index);
    // Makes the columns at `indices` that are not made yet and configures
    // those not configured from the current model, their cards from one
    // pass over the channels.
    void ensureColumns(const QList<qsizetype>& indices);
    // The made columns in the Tab order after the ruler, when they or the
    // rights changed.
    void orderTabStops();
    BoardColumn::Config columnConfig(qsizetype index, QList<BoardCard> cards);
    void configureColumn(qsizetype index, BoardColumn* column, QList<BoardCard> cards);
    Permissions rights() const;
    void openPending();
    void setDragging(bool dragging);
    QCoro::Task<> runStep(cv1::Bundle bundle, PlanStep step);
    QCoro::Task<> assignThenClear(std::optional<cv1::Bundle> bundle, std::vector<cv1::Channel> channels);
    QStringList payloadFor(const QString& id) const { return dragPayload(id, m_selected); }

    HeldStore m_store;
    RightsSource m_rights;
    QPointer<Navigation> m_nav;
    QPointer<AppCommands> m_cmds;
    QPointer<EditGuard> m_edits;
    QStringList m_selected;
    QSet<QString> m_selectedSet;
    bool m_renumbering = false;
    bool m_canEdit = false; // at the last rebuild
    int m_dragging = 0;
    bool m_dirty = false;
    int m_jumpMs = 250;

    VelmoraButton* m_clear;
    VelmoraButton* m_new;
    QStackedWidget* m_stack;
    VelmoraEmpty* m_placeholder;
    QWidget* m_content;
    VelmoraRangeRuler* m_ruler;
    QScrollArea* m_scroll;
    BundlesBoard* m_board;
    // The model of the last rebuild, the key of each column by place and
    // the place of each key.
    BoardModel m_model;
    QStringList m_keys;
    QHash<QString, qsizetype> m_place;
    quint64 m_generation = 0;
    // The columns made so far, by key, and the model each was configured from.
    QHash<QString, QPointer<BoardColumn>> m_made;
    QHash<QString, quint64> m_configured;
    QHash<QString, QPointer<BundleRangeRow>> m_rangeRows;
    QStringList m_tabOrder; // the made columns' keys when last ordered
    QPointer<QPropertyAnimation> m_jump;
};

} // namespace quillane
