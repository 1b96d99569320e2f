#pragma once
// The seam between the executable and the application library. The
// executable registers its native plug-ins here; the library looks them up
// by name. Only these header-only interfaces cross the boundary.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace quillane {

// A chosen file. `bytes` holds at most the byte limit plus one byte, so a
// caller sees that a file is over its limit without the whole file ever
// being read into memory.
struct PickedFile {
    QString name;
    QByteArray bytes;
    QString error{};  // not empty: the file could not be read, and why
};

// A native open panel for one file, offering one filter group labelled
// `filterLabel` that allows `extensions` ("png", "svg") in any case.
// Non-blocking: `done` is called later with the file, or nullopt on cancel.
class FileChooserPlugin {
public:
    virtual ~FileChooserPlugin() = default;
    virtual void pickFile(const QString& filterLabel, const QStringList& extensions, qint64 byteLimit,
                          std::function<void(std::optional<PickedFile>)> done) = 0;
};

// One string value under one key in the platform's secure store.
// Every call completes later through its callback.
class KeychainPlugin {
public:
    enum class Status { ok, notFound, failed };
    virtual ~KeychainPlugin() = default;
    virtual void read(const QString& key, std::function<void(Status, QString)> done) = 0;
    virtual void write(const QString& key, const QString& value, std::function<void(Status)> done) = 0;
    virtual void remove(const QString& key, std::function<void(Status)> done) = 0;
};

inline constexpr const char* fileChooserPluginName = "file_chooser";
inline constexpr const char* keychainPluginName = "keychain";

class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    virtual QStringList pluginNames() const = 0;
    virtual FileChooserPlugin* fileChooser() const = 0;
    virtual KeychainPlugin* keychain() const = 0;
};

// The one symbol the application library exports. It builds the console
// inside `contentArea` and returns; the caller runs the event loop.
using EntryFunction = void (*)(QWidget* contentArea, PluginRegistry* registry);
inline constexpr const char* entrySymbol = "quillane_main";

} // namespace quillane
