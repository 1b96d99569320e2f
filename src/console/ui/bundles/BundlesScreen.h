#pragma once
// The bundles section: the number plan as a ruler over a board that
// scrolls sideways, one column for the channels without a bundle and one
// per bundle by the start of its range. Cards are selected, dragged into
// another column (the assign sheet), dragged before or after a card of
// their bundle, or stepped with Alt+Up and Alt+Down.
//
// The board derives its model from the catalogue in one pass on every
// change and keeps its columns by bundle id and its cards by channel id, so
// typing in a range row, scroll positions, focus and a drag survive.

#include "console/ui/bundles/BoardColumn.h"
#include "console/ui/bundles/BundleSupport.h"
#include "console/ui/bundles/RenumberActions.h"
#include "kit/Scaffold.h"

#include <QPointer>

class QPropertyAnimation;
class QScrollArea;
class QStackedWidget;
class QHBoxLayout;

namespace quillane {

class AppCommands;
class BundleRangeRow;
class Navigation;
class SessionController;
class VelmoraButton;
class VelmoraEmpty;
class VelmoraRangeRuler;

// The board: takes the focus only when given it; passes keys to the screen.
class BundlesBoard : public QWidget {
    Q_OBJECT
public:
    std::function<bool(QKeyEvent*)> onKey;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class BundlesScreen : public VelmoraScaffold {
    Q_OBJECT
public:
    static constexpr int jumpStep = BoardColumn::width + BoardColumn::margin;

    // `rights` tells what the user may do; `navigation` and `commands` may
    // be null (no pending bundle, no menu commands).
    BundlesScreen(CatalogStore* store, RightsSource rights, Navigation* navigation, AppCommands* commands,
                  QWidget* parent = nullptr);
    explicit BundlesScreen(QWidget* parent);
    ~BundlesScreen() override;

    const QStringList& selection() const { return m_selected; }
    BundlesBoard* board() const { return m_board; }
    QScrollArea* boardScroll() const { return m_scroll; }
    VelmoraRangeRuler* ruler() const { return m_ruler; }
    BoardColumn* column(const QString& bundleId) const; // empty: Unbundled
    // The column that shows the card of `channelId`, or null.
    BoardColumn* columnOfCard(const QString& channelId) const;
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

private:
    void rebuild();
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
    QStringList m_selected;
    QSet<QString> m_selectedSet;
    std::vector<cv1::Bundle> m_sorted;
    bool m_renumbering = false;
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
    QHBoxLayout* m_columnsLayout;
    QList<QPointer<QWidget>> m_heldColumns;
    VelmoraKeyedWidgets<BoardColumn> m_columns;
    QHash<QString, QPointer<BundleRangeRow>> m_rangeRows;
    QPointer<QPropertyAnimation> m_jump;
};

} // namespace quillane
