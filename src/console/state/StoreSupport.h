#pragma once
// What the per-session stores share: immutable list snapshots, the error a
// store's coroutine raises when the store went away under it, and the guard
// that keeps numbers from being narrowed on their way into 32-bit fields.

#include "console/api/ApiError.h"

#include <google/protobuf/repeated_ptr_field.h>

#include <QString>

#include <iterator>
#include <memory>
#include <vector>

namespace quillane {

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
    return std::make_shared<std::vector<T>>(std::move(items));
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
