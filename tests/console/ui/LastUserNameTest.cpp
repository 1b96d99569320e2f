// The sign-in page offers the user name of the last sign-in even when the
// saved session cannot be read: the desktop's keyring prompt was cancelled.

#include "ConsoleAppFixture.h"

#include "console/state/ConsoleSettings.h"

#include <QTemporaryDir>

namespace quillane::test {
namespace {

using LastUserNameTest = ConsoleAppFixture;

TEST_F(LastUserNameTest, AStartWhoseKeychainReadFailsOffersTheLastUserName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("settings.ini");
    ConsoleSettings(file).setLastUserName("olivia");
    keep(SavedSession{"olivia", consoleToken, false});
    keychain.failReads = true;
    makeController(file);

    show();

    ASSERT_EQ(page(), RootPage::signIn);
    ASSERT_NE(login(), nullptr);
    EXPECT_EQ(login()->userField()->lineEdit()->text(), "olivia");
    EXPECT_TRUE(login()->userField()->lineEdit()->isEnabled());
}

} // namespace
} // namespace quillane::test
