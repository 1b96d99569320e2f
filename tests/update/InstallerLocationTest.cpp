// Where the running copy is and whether it can replace itself there.

#include "InstallerTestTools.h"

#include "update/Installer.h"
#include "update/InstallerTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillane;
using namespace quillane::test;

namespace {

// One case: an executable path and the bundle path expected from it, or none.
struct AppPathCase {
    const char* name;
    const char* executable;
    std::optional<QString> expected;
};

class AppPathFromExecutable : public ::testing::TestWithParam<AppPathCase> {};

TEST_P(AppPathFromExecutable, FindsTheBundleThatHoldsTheExecutable)
{
    EXPECT_EQ(appPathFromExecutable(QString::fromUtf8(GetParam().executable)), GetParam().expected);
}

// The bundle is the last path component ending in .app that is directly followed by Contents with
// something after it. When that last .app component lacks this, the result is none even if an
// outer bundle would qualify. Blanks in folder names are kept as they are.
INSTANTIATE_TEST_SUITE_P(
    Paths, AppPathFromExecutable,
    ::testing::Values(
        AppPathCase{"InApplications", "/Applications/Quillane.app/Contents/MacOS/Quillane",
                    QStringLiteral("/Applications/Quillane.app")},
        AppPathCase{"NoBundle", "/usr/local/bin/quillane", std::nullopt},
        AppPathCase{"AppNotFollowedByContents", "/Applications/Quillane.app/MacOS/Quillane", std::nullopt},
        AppPathCase{"ContentsIsTheLastComponent", "/Applications/Quillane.app/Contents", std::nullopt},
        AppPathCase{"InnermostBundleWins", "/Apps/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/Inner",
                    QStringLiteral("/Apps/Outer.app/Contents/Helpers/Inner.app")},
        AppPathCase{"LastAppComponentDecidesEvenWhenItFails", "/Apps/Outer.app/Contents/Stray.app/tool",
                    std::nullopt},
        AppPathCase{"FolderNamedLikeAnAppWithBlanks", "/Users/me/My Apps/Quillane.app/Contents/MacOS/Quillane",
                    QStringLiteral("/Users/me/My Apps/Quillane.app")}),
    [](const auto& info) { return std::string(info.param.name); });

class InstallLocation : public ::testing::Test {
protected:
    QStringList leftovers(const QString& folder) const
    {
        // Lists every entry, hidden ones included, so a dot-named probe left behind would show up.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
};

TEST_F(InstallLocation, ABundleInAWritableFolderCanUpdateAndLeavesNoProbe)
{
    const QString folder = m_dir.path() + QStringLiteral("/Applications");
    // Only the bundle folder exists; the check must find the folder writable and remove whatever
    // it wrote there.
    QDir().mkpath(folder + QStringLiteral("/Quillane.app"));

    EXPECT_EQ(installLocationProblem(folder + QStringLiteral("/Quillane.app")), std::nullopt);
    EXPECT_EQ(leftovers(folder), QStringList{QStringLiteral("Quillane.app")});
}

// Something already under the probe's name (a link planted by someone else,
// or a file) is never opened, written or deleted; the test still runs under
// another name and leaves nothing behind.
TEST_F(InstallLocation, TheWriteTestLeavesWhatItFindsUnderItsNameAlone)
{
    const QString folder = m_dir.path() + QStringLiteral("/Applications");
    QDir().mkpath(folder + QStringLiteral("/Quillane.app"));
    const QString victim = m_dir.path() + QStringLiteral("/not-ours.txt");
    writeFile(victim, "precious");
    // The probe name the check tries first, built from the process id; planting something under it
    // forces the check to use another name.
    const QString probeName =
        QStringLiteral(".velmora-update-probe-") + QString::number(QCoreApplication::applicationPid());

    // One pass with a symbolic link pointing at a file outside the folder, one with a plain file.
    for (const bool plantLink : {true, false}) {
        SCOPED_TRACE(plantLink ? "a link" : "a file");
        const QString planted = folder + QLatin1Char('/') + probeName;
        // Clears what the previous pass planted.
        QFile::remove(planted);
        if (plantLink)
            ASSERT_TRUE(QFile::link(victim, planted));
        else
            writeFile(planted, "someone else's");

        EXPECT_EQ(installLocationProblem(folder + QStringLiteral("/Quillane.app")), std::nullopt);

        EXPECT_EQ(readFile(victim), "precious");
        EXPECT_EQ(QFileInfo(planted).isSymLink(), plantLink);
        if (!plantLink) {
            EXPECT_EQ(readFile(planted), "someone else's");
        }
        // Exactly the planted entry and the bundle remain, so the probe written under the other
        // name was removed.
        EXPECT_EQ(leftovers(folder), (QStringList{probeName, QStringLiteral("Quillane.app")}));
    }
}

TEST_F(InstallLocation, NotFromABundle)
{
    // With no bundle path at all, the answer is the not-from-bundle text.
    EXPECT_EQ(installLocationProblem(std::nullopt), QString::fromLatin1(installer_texts::notFromBundle));
}

// The disk-image and translocation rules decide on the path alone, even
// where a write would succeed.
TEST_F(InstallLocation, ReadOnlyPlacesAskToMoveTheAppWithoutAWriteTest)
{
    // A real folder under an AppTranslocation path, so a write there could succeed.
    const QString translocated = m_dir.path() + QStringLiteral("/AppTranslocation/1234/d");
    QDir().mkpath(translocated);
    for (const QString& path :
         {QStringLiteral("/Volumes/Quillane 1.0/Quillane.app"), translocated + QStringLiteral("/Quillane.app")}) {
        EXPECT_EQ(installLocationProblem(path), QString::fromLatin1(installer_texts::moveToApplications)) << path.toStdString();
    }
    // Nothing was written there, so the path rule decided before any write test ran.
    EXPECT_TRUE(leftovers(translocated).isEmpty());
}

// Tests run as root, so a folder that cannot be written is one that does
// not exist or is a file.
TEST_F(InstallLocation, AFolderThatCannotBeWrittenAsksToMoveTheApp)
{
    // A plain file used as a parent folder, which cannot hold a bundle.
    writeFile(m_dir.path() + QStringLiteral("/plain-file"), "x");
    for (const QString& path : {m_dir.path() + QStringLiteral("/missing/Quillane.app"),
                                m_dir.path() + QStringLiteral("/plain-file/Quillane.app")}) {
        EXPECT_EQ(installLocationProblem(path), QString::fromLatin1(installer_texts::moveToApplications)) << path.toStdString();
    }
    // The check creates nothing, not even the missing folder.
    EXPECT_EQ(leftovers(m_dir.path()), QStringList{QStringLiteral("plain-file")});
}

} // namespace
