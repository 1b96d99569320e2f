#pragma once
// The secure store of the tests: values in memory, answers on a later turn
// of the event loop (as the platform's store does) or at once, and switches
// that make reads, writes or deletes fail like a locked keychain. It can also
// hold its answers for the test to give by hand, in any order or never, like
// a keyring waiting for its unlock prompt or a secret service that hangs.

#include "host_api/PluginRegistry.h"

#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quillane::test {

class MemoryKeychain final : public KeychainPlugin {
public:
    QMap<QString, QString> items;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    // Answer inside the request instead of on a later turn.
    bool answerAtOnce = false;
    // Keep every request unanswered in `held` until the test answers it. A
    // held request reads or changes the items only when it is answered.
    bool holdAnswers = false;

    // A request not answered yet: "read", "write" or "remove".
    struct Held {
        QString kind;
        std::function<void()> answer;
    };
    std::vector<Held> held;

    int reads = 0;
    int writes = 0;
    int removes = 0;
    // Requests asked and not answered yet, held ones aside. A test waits
    // for none before it ends, so that no request is left waiting when the
    // program exits.
    int unanswered() const { return *m_unanswered; }

    // Answers the held request at `index` (oldest first) now; false when
    // there is none.
    bool answerHeld(size_t index = 0);
    // The kinds of the held requests, oldest first.
    std::vector<QString> heldKinds() const;

    void read(const QString& key, std::function<void(Status, QString)> done) override;
    void write(const QString& key, const QString& value, std::function<void(Status)> done) override;
    void remove(const QString& key, std::function<void(Status)> done) override;

private:
    // Shared with the answers on their way, which may outlive the keychain.
    std::shared_ptr<int> m_unanswered = std::make_shared<int>(0);
    // `serve` reads or changes the items and gives the answer to deliver.
    void request(const QString& kind, std::function<std::function<void()>()> serve);
    void answer(std::function<void()> action) const;
};

} // namespace quillane::test
