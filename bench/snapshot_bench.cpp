// What applying and dropping a 20,000-channel list costs the event loop,
// for the ways a store could hold it (figures behind the choice made in
// StoreSupport.h):
//  - heap: the reply decoded on the heap, its channels moved into a vector
//    (what the store does); apply = the move, drop = freeing the vector and
//    the emptied reply, unless handed to another thread;
//  - reply kept: the decoded reply itself as the snapshot; apply = nothing,
//    drop = freeing the reply;
//  - arena: the reply decoded into a protobuf arena owned by the snapshot;
//    drop = freeing the arena's blocks.
// The decode runs on a worker thread, as gRPC's does, while the main thread
// frees the previous list, so the two contend for the allocator as they do
// in the console. Medians of nine rounds.
//
//   snapshot_bench

#include "console/state/StoreSupport.h"

#include "BenchCatalogue.h"

#include <google/protobuf/arena.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <vector>

using namespace quillane;

namespace {

constexpr int rounds = 9;

double msOf(const std::function<void()>& step)
{
    QElapsedTimer t;
    t.start();
    step();
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::unique_ptr<cv1::ListChannelsResponse> decodeOnHeap(const std::string& bytes)
{
    auto reply = std::make_unique<cv1::ListChannelsResponse>();
    reply->ParseFromString(bytes);
    return reply;
}

struct ArenaReply {
    std::unique_ptr<google::protobuf::Arena> arena;
    cv1::ListChannelsResponse* reply = nullptr;
};

ArenaReply decodeOnArena(const std::string& bytes)
{
    google::protobuf::ArenaOptions options;
    options.start_block_size = 64 * 1024;
    options.max_block_size = 4 * 1024 * 1024;
    ArenaReply r;
    r.arena = std::make_unique<google::protobuf::Arena>(options);
    r.reply = google::protobuf::Arena::CreateMessage<cv1::ListChannelsResponse>(r.arena.get());
    r.reply->ParseFromString(bytes);
    return r;
}

void report(const char* what, const std::vector<double>& ms)
{
    std::printf("  %-58s %8.2f ms\n", what, median(ms));
}

} // namespace

int main()
{
    const std::string bytes = bench::channelListBytes();
    std::printf("channel list: %d channels, %.1f MiB on the wire\n", bench::channelCount,
                double(bytes.size()) / (1024.0 * 1024.0));

    std::vector<double> heapDecode, heapMove, heapDropVector, heapDropShells, handOver;
    std::vector<double> keptDrop, arenaDecode, arenaDrop;
    ListSnapshot<cv1::Channel> previous;
    std::unique_ptr<cv1::ListChannelsResponse> previousReply;
    ArenaReply previousArena;
    for (int round = 0; round < rounds; ++round) {
        // Heap, as the store holds it: decode elsewhere, move out here.
        auto decoding = std::async(std::launch::async, [&] {
            QElapsedTimer t;
            t.start();
            auto reply = decodeOnHeap(bytes);
            heapDecode.push_back(double(t.nsecsElapsed()) / 1e6);
            return reply;
        });
        // Meanwhile the previous list is freed here.
        if (previous && round % 2 == 0) {
            auto* raw = const_cast<std::vector<cv1::Channel>*>(previous.get());
            std::vector<cv1::Channel> owned = std::move(*raw);
            previous.reset();
            heapDropVector.push_back(msOf([&] { owned = {}; }));
        } else if (previous) {
            handOver.push_back(msOf([&] { previous.reset(); }));
        }
        std::unique_ptr<cv1::ListChannelsResponse> reply = decoding.get();
        std::vector<cv1::Channel> items;
        heapMove.push_back(msOf([&] {
            items.reserve(size_t(reply->channels_size()));
            for (cv1::Channel& c : *reply->mutable_channels())
                items.push_back(std::move(c));
        }));
        heapDropShells.push_back(msOf([&] { reply.reset(); }));
        previous = makeList(std::move(items));

        // The reply kept as the snapshot.
        auto keptDecoding = std::async(std::launch::async, [&] { return decodeOnHeap(bytes); });
        if (previousReply)
            keptDrop.push_back(msOf([&] { previousReply.reset(); }));
        previousReply = keptDecoding.get();

        // An arena per reply.
        auto arenaDecoding = std::async(std::launch::async, [&] {
            QElapsedTimer t;
            t.start();
            ArenaReply r = decodeOnArena(bytes);
            arenaDecode.push_back(double(t.nsecsElapsed()) / 1e6);
            return r;
        });
        if (previousArena.arena)
            arenaDrop.push_back(msOf([&] { previousArena = {}; }));
        previousArena = arenaDecoding.get();
    }
    std::printf("medians of %d rounds (main thread unless said):\n", rounds);
    report("heap: decode (worker thread)", heapDecode);
    report("heap: apply = move the channels out of the reply", heapMove);
    report("heap: free the emptied reply here", heapDropShells);
    report("heap: drop the old list here", heapDropVector);
    report("heap: drop the old list, freed on the releasing thread", handOver);
    report("reply kept as snapshot: drop the old reply here", keptDrop);
    report("arena: decode (worker thread)", arenaDecode);
    report("arena: drop the old reply (free the arena) here", arenaDrop);
    return 0;
}
