#pragma once
// The surface of the bundles board, under its columns: it keeps the width of
// all columns, made or not, and draws an empty box where one is not made yet.

#include "console/ui/bundles/BoardColumn.h"

#include <QWidget>

#include <functional>

class QKeyEvent;

namespace quillane {

// The board: takes the focus only when given it; passes keys to the screen.
// Its columns are placed by the screen, not by a layout; where a column is
// not made yet the board draws an empty box of its size. The keyboard
// reaches the columns in their order (orderTabStops), and a column whose
// control Tab reaches scrolls into view.
class BundlesBoard : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // From one column's left edge to the next one's.
    static constexpr int step = BoardColumn::width + BoardColumn::margin;
    // Around the columns.
    static constexpr int padding = 12;

    std::function<bool(QKeyEvent*)> onKey;
    std::function<void()> onResize;
    // Whether a made column lies at `index`: it draws its own box, so the
    // board draws no placeholder under it.
    std::function<bool(qsizetype index)> madeAt;

    void setColumnCount(int count);
    // Puts the controls of `columns` (in board order) into the Tab order
    // right after `before`, column by column, each in its own order: the
    // columns are made as they come into view, and a widget made later
    // would otherwise come last in the window. A column whose control Tab
    // reaches scrolls into view.
    void orderTabStops(QWidget* before, const QList<QWidget*>& columns);
    // Where the column at `index` goes.
    QRect columnRect(qsizetype index) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_columns = 0;
};

} // namespace quillane
