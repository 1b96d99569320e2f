#pragma once
// The secure store of the tests: values in memory, answers on a later turn
// of the event loop (as the platform's store does) or at once, and switches
// that make reads, writes or deletes fail like a locked keychain.

#include "host_api/PluginRegistry.h"

#include <QMap>
#include <QString>

namespace quillane::test {

class MemoryKeychain final : public KeychainPlugin {
public:
    QMap<QString, QString> items;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    // Answer inside the request instead of on a later turn.
    bool answerAtOnce = false;

    int reads = 0;
    int writes = 0;
    int removes = 0;

    void read(const QString& key, std::function<void(Status, QString)> done) override;
    void write(const QString& key, const QString& value, std::function<void(Status)> done) override;
    void remove(const QString& key, std::function<void(Status)> done) override;

private:
    void answer(std::function<void()> action) const;
};

} // namespace quillane::test
