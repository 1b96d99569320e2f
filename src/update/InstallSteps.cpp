/*
 * Adapts the installer to the InstallSteps interface: each of the four steps hands its arguments
 * unchanged to one Installer. realInstallSteps wraps construction in a factory that is called with
 * the update directory for each installation.
 */
#include "update/InstallSteps.h"

namespace quillane {

namespace {

class InstallerSteps final : public InstallSteps {
public:
    InstallerSteps(const QString& updateDirectory, InstallerSettings settings)
        : m_installer(updateDirectory, std::move(settings))
    {
    }

    QCoro::Task<QString> download(Release release, Progress onProgress) override
    {
        return m_installer.download(std::move(release), std::move(onProgress));
    }
    QCoro::Task<QString> unpack(QString archive) override { return m_installer.unpack(std::move(archive)); }
    QCoro::Task<> check(QString app, AppEntry entry, Release release) override
    {
        return m_installer.check(std::move(app), std::move(entry), std::move(release));
    }
    QCoro::Task<> handOff(QString currentApp, QString newApp) override
    {
        return m_installer.handOff(std::move(currentApp), std::move(newApp));
    }

private:
    Installer m_installer;
};

} // namespace

InstallStepsFactory realInstallSteps(InstallerSettings settings)
{
    // The settings are moved into the lambda once and copied into every InstallerSteps it makes,
    // so the factory can be called more than once.
    return [settings = std::move(settings)](const QString& updateDirectory) -> std::unique_ptr<InstallSteps> {
        return std::make_unique<InstallerSteps>(updateDirectory, settings);
    };
}

} // namespace quillane
