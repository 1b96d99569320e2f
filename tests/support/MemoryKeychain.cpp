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

void MemoryKeychain::read(const QString& key, std::function<void(Status, QString)> done)
{
    ++reads;
    const bool failed = failReads;
    const std::optional<QString> value = items.contains(key) ? std::optional(items.value(key)) : std::nullopt;
    answer([done, failed, value] {
        if (failed)
            done(Status::failed, QString());
        else if (!value)
            done(Status::notFound, QString());
        else
            done(Status::ok, *value);
    });
}

void MemoryKeychain::write(const QString& key, const QString& value, std::function<void(Status)> done)
{
    ++writes;
    if (!failWrites)
        items.insert(key, value);
    answer([done, failed = failWrites] { done(failed ? Status::failed : Status::ok); });
}

void MemoryKeychain::remove(const QString& key, std::function<void(Status)> done)
{
    ++removes;
    Status status = Status::failed;
    if (!failRemoves)
        status = items.remove(key) > 0 ? Status::ok : Status::notFound;
    answer([done, status] { done(status); });
}

} // namespace quillane::test
