#pragma once
// What the bundles board shows of the catalogue. On every change the board
// works out its columns and the number plan from the store's number index
// (boardModel), which a change brings up to date without a sort. The cards of
// a column are worked out only when the column is configured, for the few
// columns in view (boardCards): a change costs the columns that show, not all
// of them.
//
// Cards are small copies (id, number, name) rather than pointers into the
// store's channel list: a screen that held the list would make every later
// change of one channel copy the whole catalogue (copy-on-write).

#include "console/state/CatalogStore.h"
#include "console/state/RangeCheck.h"
#include "console/ui/bundles/BoardColumn.h"
#include "kit/RangeRuler.h"

#include <string>
#include <vector>

namespace quillane {

struct BoardModel {
    // The bundle list `sorted` points into, held so that the pointers stay
    // valid while the board waits for a drag to end.
    BundleList bundles;
    // The bundles in board order (by start of range). The Unbundled column
    // comes first: bundle i is the board's column i + 1.
    std::vector<const cv1::Bundle*> sorted;
    QList<RangeRulerBlock> blocks; // the ruler's, in board order
    QList<qint64> strays;          // the numbers of channels without a bundle
    qsizetype inBundle = 0;        // channels with a bundle
    qsizetype unbundled = 0;       // channels without one
    qsizetype channelCount = 0;
};

// The columns and the number plan of the indexed channel list.
BoardModel boardModel(const ChannelNumberIndex& index, BundleList bundles);

// The cards of the bundles `bundleIds` ("" for the channels without a
// bundle), side by side with them: a bundle's cards in plan order, the
// others in list order.
std::vector<QList<BoardCard>> boardCards(const ChannelNumberIndex& index, const std::vector<std::string>& bundleIds);

} // namespace quillane
