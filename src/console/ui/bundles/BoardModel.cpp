/*
 * Builds what the bundles board shows from the store's channel number index. boardModel orders the
 * bundles by range start, makes one ruler block per bundle from the numbers of its channels, and
 * counts the channels with and without a bundle. boardCards builds the card lists only for the
 * columns it is asked for. Both read channels by the positions the index returns, into
 * index.channels().
 */
#include "console/ui/bundles/BoardModel.h"
#include "console/ui/widgets/ServerText.h"

#include <algorithm>
#include <string_view>

namespace quillane {

BoardModel boardModel(const ChannelNumberIndex& index, BundleList bundles)
{
    BoardModel model;
    // The list is moved in before any pointer is taken, so `sorted` points into the list the model
    // holds.
    model.bundles = std::move(bundles);
    model.sorted.reserve(model.bundles->size());
    for (const cv1::Bundle& bundle : *model.bundles)
        model.sorted.push_back(&bundle);
    // A stable sort keeps bundles with the same start in list order.
    std::stable_sort(model.sorted.begin(), model.sorted.end(),
                     [](const cv1::Bundle* a, const cv1::Bundle* b) { return a->lcn_start() < b->lcn_start(); });

    const std::span<const cv1::Channel> channels = index.channels();
    // Turns the index's numbered positions of one bundle into their LCNs, in the order the index
    // gives them.
    const auto numbersOf = [&](std::string_view bundleId) {
        const std::span<const quint32> numbered = index.numberedOf(bundleId);
        QList<qint64> numbers;
        numbers.reserve(qsizetype(numbered.size()));
        for (const quint32 position : numbered)
            numbers.append(channels[position].lcn());
        return numbers;
    };
    model.blocks.resize(qsizetype(model.sorted.size()));
    for (qsizetype i = 0; i < qsizetype(model.sorted.size()); ++i) {
        const cv1::Bundle& bundle = *model.sorted[size_t(i)];
        RangeRulerBlock& block = model.blocks[i];
        block.id = qs(bundle.id());
        block.label = isolatedName(bundle.label());
        block.start = bundle.lcn_start();
        block.end = bundle.lcn_end();
        block.numbers = numbersOf(bundle.id());
    }
    // The empty id stands for the channels without a bundle, so `strays` are their numbers.
    model.strays = numbersOf({});
    model.channelCount = qsizetype(channels.size());
    model.unbundled = qsizetype(index.membersOf({}).size());
    // Derived rather than counted: for example, 120 channels with 20 unbundled give 100 in a
    // bundle.
    model.inBundle = model.channelCount - model.unbundled;
    return model;
}

std::vector<QList<BoardCard>> boardCards(const ChannelNumberIndex& index, const std::vector<std::string>& bundleIds)
{
    const std::span<const cv1::Channel> channels = index.channels();
    std::vector<QList<BoardCard>> cards(bundleIds.size());
    // Cleared and refilled for each column, so its capacity carries over from one column to the
    // next.
    std::vector<const cv1::Channel*> column;
    for (size_t i = 0; i < bundleIds.size(); ++i) {
        column.clear();
        for (const quint32 position : index.membersOf(bundleIds[i]))
            column.push_back(&channels[position]);
        // Only bundle columns are sorted into plan order; the Unbundled column (empty id) keeps
        // the index's order.
        if (!bundleIds[i].empty())
            std::sort(column.begin(), column.end(), planOrderLess);
        cards[i].reserve(qsizetype(column.size()));
        for (const cv1::Channel* channel : column)
            cards[i].append(BoardCard::of(*channel));
    }
    return cards;
}

} // namespace quillane
