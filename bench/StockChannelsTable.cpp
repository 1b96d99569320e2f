/*
 * Shows the channel catalogue in a plain Qt table with a search box, for comparison with the
 * console's own table. The model turns every channel into its cell texts once, with the same
 * columns as the console. The window's proxy filters rows on the search role and sorts them on
 * Qt::UserRole. The search box drives the filter. shownRows and selectedRows report what the proxy
 * passes and what the view has selected.
 */
#include "StockChannelsTable.h"

#include "console/ui/channels/ChannelColumns.h"
#include "wire/Text.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace quillane::bench {

namespace {

// The texts each column of the console's table shows for `c`.
QStringList textsOf(const cv1::Channel& c, const QList<VelmoraColumn<ChannelRow>>& columns)
{
    QStringList texts;
    texts.reserve(columns.size());
    for (const VelmoraColumn<ChannelRow>& column : columns)
        texts.append(column.cell(&c).text);
    return texts;
}

} // namespace

StockChannelModel::StockChannelModel(const std::vector<cv1::Channel>& channels,
                                     const QHash<QString, QString>& bundleLabels)
{
    // Headers and cells come from the same column list, so header i always labels texts[i].
    const QList<VelmoraColumn<ChannelRow>> columns = channelColumns(bundleLabels);
    for (const VelmoraColumn<ChannelRow>& column : columns)
        m_headers.append(column.label);
    m_rows.reserve(channels.size());
    for (const cv1::Channel& c : channels) {
        // The id, display name and short name are joined with newlines, so a search string with no
        // newline matches inside a single field.
        m_rows.push_back({textsOf(c, columns), qint64(c.technical().row_index()),
                          qs(c.id()) + '\n' + qs(c.profile().display_name()) + '\n' + qs(c.profile().short_name())});
    }
}

int StockChannelModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StockChannelModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant StockChannelModel::data(const QModelIndex& index, int role) const
{
    const Row& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.texts.at(index.column());
    case Qt::UserRole:
        // Column 0 sorts by the numeric row index, so 10 follows 9 instead of falling between 1
        // and 2. Other columns sort by their text.
        return index.column() == 0 ? QVariant(row.rowIndex) : QVariant(row.texts.at(index.column()));
    case searchRole:
        return row.search;
    default:
        return {};
    }
}

QVariant StockChannelModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

StockChannelsTable::StockChannelsTable(const std::vector<cv1::Channel>& channels,
                                       const QHash<QString, QString>& bundleLabels, QSize windowSize)
    : m_model(channels, bundleLabels), m_window(std::make_unique<QWidget>())
{
    m_proxy = new QSortFilterProxyModel(m_window.get());
    m_proxy->setSourceModel(&m_model);
    m_proxy->setFilterRole(StockChannelModel::searchRole);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSortRole(Qt::UserRole);
    auto* column = new QVBoxLayout(m_window.get());
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search channels"));
    // The proxy is the context object, so the connection ends when the window deletes the proxy.
    // Trimming keeps stray spaces from hiding every row.
    QObject::connect(m_search, &QLineEdit::textChanged, m_proxy,
                     [this](const QString& text) { m_proxy->setFilterFixedString(text.trimmed()); });
    column->addWidget(m_search);
    m_table = new QTableView;
    m_table->setModel(m_proxy);
    m_table->setSortingEnabled(true);
    // This runs after sorting is enabled, so the rows start in ascending row-index order.
    m_table->sortByColumn(0, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->verticalHeader()->setDefaultSectionSize(28);
    m_table->verticalHeader()->hide();
    column->addWidget(m_table, 1);
    m_window->resize(windowSize);
    m_window->show();
}

StockChannelsTable::~StockChannelsTable() = default;

int StockChannelsTable::shownRows() const
{
    // This counts only the rows left after the search filter.
    return m_proxy->rowCount();
}

int StockChannelsTable::selectedRows() const
{
    // With SelectRows, each selected row counts once, not once per cell.
    return int(m_table->selectionModel()->selectedRows().size());
}

} // namespace quillane::bench
