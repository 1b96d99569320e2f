#pragma once
// The platform's secure store as the application code awaits it: one string
// value under one key. In the product it is the host's keychain plug-in; the
// tests give an in-memory plug-in.

#include "host_api/PluginRegistry.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace quillane {

// The secure store refused a request (locked, denied, missing).
class SecureStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SecureStore {
public:
    // `plugin` must outlive the store and every call made through it. A
    // missing plug-in makes every call fail.
    explicit SecureStore(KeychainPlugin* plugin);

    // The value, or none when the key holds nothing. Fails with SecureStoreError.
    QCoro::Task<std::optional<QString>> read(QString key);
    // Replaces any earlier value. Fails with SecureStoreError.
    QCoro::Task<> write(QString key, QString value);
    // Deleting a key that holds nothing succeeds. Fails with SecureStoreError.
    QCoro::Task<> remove(QString key);

private:
    KeychainPlugin* m_plugin;
};

} // namespace quillane
