#pragma once
// What the console keeps between runs that is not a secret, in a settings
// file of the user's: the user name of the last sign-in, so that the
// sign-in page offers it even when the saved session cannot be read (the
// desktop's keyring prompt cancelled, the keyring locked). Passwords, codes
// and tokens never go here; the session itself lives in the secure store.

#include <QString>

#include <memory>

class QSettings;

namespace quillane {

class ConsoleSettings {
public:
    // Kept in the INI file `file`; an empty path keeps nothing between runs.
    explicit ConsoleSettings(const QString& file);
    ~ConsoleSettings();
    ConsoleSettings(const ConsoleSettings&) = delete;
    ConsoleSettings& operator=(const ConsoleSettings&) = delete;

    // The user's settings file:
    // <home>/Library/Application Support/<bundle id>/settings.ini.
    static QString productFile();

    // Empty when none was kept.
    QString lastUserName() const;
    void setLastUserName(const QString& username);

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace quillane
