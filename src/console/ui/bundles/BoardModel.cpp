#include "console/ui/bundles/BoardModel.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace quillane {

BoardModel boardModel(std::span<const cv1::Channel> channels, BundleList bundles)
{
    BoardModel model;
    model.bundles = std::move(bundles);
    model.sorted.reserve(model.bundles->size());
    for (const cv1::Bundle& bundle : *model.bundles)
        model.sorted.push_back(&bundle);
    std::stable_sort(model.sorted.begin(), model.sorted.end(),
                     [](const cv1::Bundle* a, const cv1::Bundle* b) { return a->lcn_start() < b->lcn_start(); });

    // Keyed by the wire's own strings: no conversion per channel.
    std::unordered_map<std::string_view, qsizetype> place;
    place.reserve(model.sorted.size());
    model.blocks.resize(qsizetype(model.sorted.size()));
    for (qsizetype i = 0; i < qsizetype(model.sorted.size()); ++i) {
        const cv1::Bundle& bundle = *model.sorted[size_t(i)];
        place.emplace(bundle.id(), i);
        RangeRulerBlock& block = model.blocks[i];
        block.id = qs(bundle.id());
        block.label = qs(bundle.label());
        block.start = bundle.lcn_start();
        block.end = bundle.lcn_end();
        // The server's count: one allocation per block in the usual case.
        block.numbers.reserve(qsizetype(std::max<qint64>(0, bundle.channel_count())));
    }

    model.channelCount = qsizetype(channels.size());
    for (const cv1::Channel& channel : channels) {
        const std::string& bundleId = channel.bundle_id();
        if (bundleId.empty()) {
            ++model.unbundled;
            if (channel.lcn() > 0)
                model.strays.append(channel.lcn());
            continue;
        }
        ++model.inBundle;
        const auto it = place.find(bundleId);
        if (it != place.end() && channel.lcn() > 0)
            model.blocks[it->second].numbers.append(channel.lcn());
    }
    return model;
}

std::vector<QList<BoardCard>> boardCards(std::span<const cv1::Channel> channels,
                                         const std::vector<std::string>& bundleIds)
{
    std::unordered_map<std::string_view, size_t> wanted;
    wanted.reserve(bundleIds.size());
    for (size_t i = 0; i < bundleIds.size(); ++i)
        wanted.emplace(bundleIds[i], i);
    std::vector<std::vector<const cv1::Channel*>> members(bundleIds.size());
    for (const cv1::Channel& channel : channels) {
        const auto it = wanted.find(channel.bundle_id());
        if (it != wanted.end())
            members[it->second].push_back(&channel);
    }

    std::vector<QList<BoardCard>> cards(bundleIds.size());
    for (size_t i = 0; i < bundleIds.size(); ++i) {
        std::vector<const cv1::Channel*>& column = members[i];
        if (!bundleIds[i].empty())
            std::sort(column.begin(), column.end(), planOrderLess);
        cards[i].reserve(qsizetype(column.size()));
        for (const cv1::Channel* channel : column)
            cards[i].append(BoardCard::of(*channel));
    }
    return cards;
}

} // namespace quillane
