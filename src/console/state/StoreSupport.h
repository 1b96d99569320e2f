#pragma once
// What the per-session stores share: immutable list snapshots, the error a
// store's coroutine raises when the store went away under it, and the guard
// that keeps numbers from being narrowed on their way into 32-bit fields.

#include "rpc/ApiError.h"

#include <google/protobuf/repeated_ptr_field.h>

#include <QString>

#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace quillane {

// Runs `release` on a thread of its own, after the releases handed over
// before it. Freeing a large list (the 20,000 channels of a catalogue are a
// million allocations) takes tens of milliseconds that the event loop must
// not wait for. `release` must touch nothing but what it owns. Falls back to
// running it here once the process is shutting down.
void releaseElsewhere(std::function<void()> release);

// Destroys `owned` through releaseElsewhere.
template <class T>
void releaseElsewhere(std::unique_ptr<T> owned)
{
    releaseElsewhere([raw = owned.release()] { delete raw; });
}

// Lists at least this long are freed off the event loop; shorter ones are
// cheaper to free where they are than to hand over.
inline constexpr size_t releaseElsewhereFrom = 256;

// A list as a store publishes it: never changed once handed out. A reader may
// keep a snapshot as long as it likes; the store replaces its own list instead
// of changing a list that someone else holds.
template <class T>
using ListSnapshot = std::shared_ptr<const std::vector<T>>;

// A new snapshot that owns `items`. The vector is made non-const on purpose:
// editList may later reuse it while nobody but its store holds it.
template <class T>
ListSnapshot<T> makeList(std::vector<T> items = {})
{
    if (items.size() < releaseElsewhereFrom)
        return std::make_shared<std::vector<T>>(std::move(items));
    // Whoever drops the last reference (the store, or a screen holding an
    // old snapshot), the freeing happens off the event loop.
    return std::shared_ptr<std::vector<T>>(new std::vector<T>(std::move(items)), [](std::vector<T>* list) {
        releaseElsewhere(std::unique_ptr<std::vector<T>>(list));
    });
}

// Moves the messages of a reply's repeated field into a new snapshot (the
// messages are swapped out, not copied).
template <class T>
ListSnapshot<T> listFrom(google::protobuf::RepeatedPtrField<T>&& field)
{
    std::vector<T> items;
    items.reserve(size_t(field.size()));
    for (T& item : field)
        items.push_back(std::move(item));
    // The emptied messages are as many allocations as the list holds.
    if (field.size() >= int(releaseElsewhereFrom))
        releaseElsewhere(std::make_unique<google::protobuf::RepeatedPtrField<T>>(std::move(field)));
    return makeList(std::move(items));
}

// Copy-on-write access for the store that owns `list`. While the store holds
// the only reference, no reader can see the list, so it is edited where it
// is; otherwise it is copied once and the copy becomes the store's list, so
// that every snapshot a reader holds stays exactly as it was handed out.
template <class T>
std::vector<T>& editList(ListSnapshot<T>& list)
{
    if (!list || list.use_count() != 1)
        list = makeList(list ? std::vector<T>(*list) : std::vector<T>{});
    // Every list a store holds was made by makeList as a non-const vector.
    return const_cast<std::vector<T>&>(*list);
}

// The failure that a store's value-yielding operation reports when the store
// was destroyed while the operation waited for the server (the session ended).
ApiError storeGone();

// Numbers travel in 32-bit fields (LCNs, range starts and ends). A number
// that does not fit is refused with status 3 before anything is sent.
qint32 wireNumber(qint64 value);

} // namespace quillane
