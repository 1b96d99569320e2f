#pragma once
// The yardstick of the channels screen's figures: the same catalogue in the
// table stock Qt offers, a QTableView over a QSortFilterProxyModel over a
// QAbstractTableModel, with a search box above it in a window of the same
// size. The model turns each channel into its texts once, when it is made;
// the proxy filters on the same fields as the console's search (id, display
// name, short name, ignoring case) and keeps the rows sorted by the first
// column, as the channels table starts.

#include "wire/Wire.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLineEdit;
class QSortFilterProxyModel;
class QTableView;
class QWidget;

namespace quillane::bench {

class StockChannelModel : public QAbstractTableModel {
public:
    // Role of the text the search looks in.
    static constexpr int searchRole = Qt::UserRole + 1;

    StockChannelModel(const std::vector<cv1::Channel>& channels, const QHash<QString, QString>& bundleLabels);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        QStringList texts;
        qint64 rowIndex = 0;
        QString search;
    };
    QStringList m_headers;
    std::vector<Row> m_rows;
};

class StockChannelsTable {
public:
    StockChannelsTable(const std::vector<cv1::Channel>& channels, const QHash<QString, QString>& bundleLabels,
                       QSize windowSize);
    ~StockChannelsTable();

    QLineEdit* search() const { return m_search; }
    QTableView* table() const { return m_table; }
    int shownRows() const;
    int selectedRows() const;

private:
    StockChannelModel m_model; // outlives the window, whose views read it
    std::unique_ptr<QWidget> m_window;
    QSortFilterProxyModel* m_proxy;
    QLineEdit* m_search;
    QTableView* m_table;
};

} // namespace quillane::bench
