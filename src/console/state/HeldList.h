#pragma once
// A list a store holds, and which answer it holds. A store may have several
// loads of the same list on their way (a full reload, a change event's
// reload, the reload after a change); their answers can arrive in any
// order. The store must never go back: an answer replaces the list only when
// its request started after the request of the answer already held.
//
// Stamps come from one counter per store (StampClock), taken when a request
// starts and when a change's answer is put in place, so the two can be
// ordered against each other.

#include "console/state/StoreSupport.h"

#include <QtGlobal>

#include <string>
#include <unordered_map>
#include <utility>

namespace quillane {

class StampClock {
public:
    quint64 next() { return ++m_now; }

private:
    quint64 m_now = 0;
};

template <class T>
class HeldList {
public:
    const ListSnapshot<T>& list() const { return m_list; }
    // The stamp of the request whose answer is held (0: none yet).
    quint64 stamp() const { return m_stamp; }
    // Grows whenever the list may have changed (an answer put in place or an
    // edit), so that what is worked out from it can tell when to start over.
    quint64 revision() const { return m_revision; }

    // Puts the answer to a request started at `requestStamp` in place, unless
    // the answer to a later request is held already; false when dropped.
    // Objects that a change put in place after that request started, and
    // that the answer holds in an older version, stay as the change left them.
    bool offer(quint64 requestStamp, ListSnapshot<T> incoming)
    {
        if (requestStamp <= m_stamp)
            return false;
        if constexpr (pinnable)
            restorePinned(incoming, requestStamp);
        m_list = std::move(incoming);
        m_stamp = requestStamp;
        ++m_revision;
        return true;
    }

    // The list for the store's own edits (copy-on-write, see editList).
    std::vector<T>& edit()
    {
        ++m_revision;
        return editList(m_list);
    }

    // Remembers an object that a change's answer put in place at `stamp`, so
    // that a list requested before it cannot bring back an older version.
    void pin(quint64 stamp, const T& item)
        requires pinnable
    {
        m_pins.insert_or_assign(item.id(), Pin{stamp, item});
    }

private:
    // Objects with an id and a version that grows with every change.
    static constexpr bool pinnable = requires(const T& item) {
        item.id();
        item.version();
    };

    struct Pin {
        quint64 stamp;
        T item;
    };

    void restorePinned(ListSnapshot<T>& incoming, quint64 requestStamp)
    {
        // Pins older than the request are in the new list already.
        std::erase_if(m_pins, [&](const auto& entry) { return entry.second.stamp < requestStamp; });
        if (m_pins.empty())
            return;
        std::vector<std::pair<size_t, const T*>> places;
        for (size_t i = 0; i < incoming->size(); ++i) {
            const T& item = (*incoming)[i];
            const auto it = m_pins.find(item.id());
            // Versions only grow; an equal or newer copy is the server's word.
            if (it != m_pins.end() && item.version() < it->second.item.version())
                places.emplace_back(i, &it->second.item);
        }
        if (places.empty())
            return;
        std::vector<T>& edited = editList(incoming);
        for (const auto& [position, item] : places)
            edited[position] = *item;
    }

    ListSnapshot<T> m_list = makeList<T>();
    quint64 m_stamp = 0;
    quint64 m_revision = 0;
    std::unordered_map<std::string, Pin> m_pins;
};

} // namespace quillane
