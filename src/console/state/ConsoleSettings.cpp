/*
 * Reads and writes the last sign-in user name in an INI file through QSettings, held only when a
 * path was given; every method checks for that file first.
 */
#include "console/state/ConsoleSettings.h"

#include "core/AppIdentity.h"

#include <QSettings>

namespace quillane {

namespace {

const QString lastUserNameKey = QStringLiteral("signIn/lastUserName");

} // namespace

ConsoleSettings::ConsoleSettings(const QString& file)
{
    // With an empty path m_settings stays null, so reads return an empty string and writes do
    // nothing.
    if (!file.isEmpty())
        m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
}

ConsoleSettings::~ConsoleSettings() = default;

QString ConsoleSettings::productFile()
{
    const QString home = qEnvironmentVariable("HOME");
    // No HOME gives an empty path, which the constructor takes as keeping nothing.
    if (home.isEmpty())
        return {};
    return AppIdentity::supportDirFor(home) + QStringLiteral("/settings.ini");
}

QString ConsoleSettings::lastUserName() const
{
    return m_settings ? m_settings->value(lastUserNameKey).toString() : QString();
}

void ConsoleSettings::setLastUserName(const QString& username)
{
    // An empty or unchanged name writes nothing, so no sync runs for it.
    if (!m_settings || username.isEmpty() || lastUserName() == username)
        return;
    m_settings->setValue(lastUserNameKey, username);
    // Written now: the console may be ended without an orderly exit.
    m_settings->sync();
}

} // namespace quillane
