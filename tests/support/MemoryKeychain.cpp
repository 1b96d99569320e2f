/*
 * Each read, write and remove counts itself and passes request a serve function that touches the
 * items and returns the callback to deliver. A held request keeps serve until it is answered.
 * Otherwise serve runs at once and only the delivery goes through answer.
 */
#include "support/MemoryKeychain.h"

#include <QTimer>

namespace quillane::test {

void MemoryKeychain::answer(std::function<void()> action) const
{
    if (answerAtOnce)
        action();
    else
        QTimer::singleShot(0, std::move(action));
}

void MemoryKeychain::request(const QString& kind, std::function<std::function<void()>()> serve)
{
    if (holdAnswers) {
        // Serve runs at answer time, so a held read sees the items as they are then, not when it
        // was asked.
        held.push_back({kind, [serve] { serve()(); }});
        return;
    }
    // Counted before scheduling; the delivery holds its own copy of the counter and lowers it.
    // With answerAtOnce the count goes 0, 1 and back to 0 within this call.
    ++*m_unanswered;
    // serve() runs now, so a write lands in items at request time even when done comes a turn
    // later.
    answer([count = m_unanswered, deliver = serve()] {
        --*count;
        deliver();
    });
}

bool MemoryKeychain::answerHeld(size_t index)
{
    if (index >= held.size())
        return false;
    // Taken out before answering, so an answer that asks a new, held request appends to a vector
    // that no longer has this entry.
    Held request = std::move(held[index]);
    held.erase(held.begin() + qsizetype(index));
    request.answer();
    return true;
}

std::vector<QString> MemoryKeychain::heldKinds() const
{
    std::vector<QString> kinds;
    for (const Held& request : held)
        kinds.push_back(request.kind);
    return kinds;
}

void MemoryKeychain::read(const QString& key, std::function<void(Status, QString)> done)
{
    ++reads;
    request("read", [this, key, done] {
        // Read at serve time, so flipping failReads after the request is asked has no effect on
        // it.
        const bool failed = failReads;
        const std::optional<QString> value = items.contains(key) ? std::optional(items.value(key)) : std::nullopt;
        return [done, failed, value] {
            if (failed)
                done(Status::failed, QString());
            else if (!value)
                done(Status::notFound, QString());
            else
                done(Status::ok, *value);
        };
    });
}

void MemoryKeychain::write(const QString& key, const QString& value, std::function<void(Status)> done)
{
    ++writes;
    request("write", [this, key, value, done] {
        if (!failWrites)
            items.insert(key, value);
        // Captured from the same check that skipped the insert, so the status matches what
        // happened to items.
        return [done, failed = failWrites] { done(failed ? Status::failed : Status::ok); };
    });
}

void MemoryKeychain::remove(const QString& key, std::function<void(Status)> done)
{
    ++removes;
    request("remove", [this, key, done] {
        Status status = Status::failed;
        // QMap::remove returns how many entries went; a missing key gives 0 and so notFound.
        if (!failRemoves)
            status = items.remove(key) > 0 ? Status::ok : Status::notFound;
        return [done, status] { done(status); };
    });
}

} // namespace quillane::test
