// Signing in through the console's window with assistive tools listening,
// against the development server: no accessibility event and no interface
// tells a tool the password or the second-factor code, from the first key
// to the shell; tools hear a bullet for each character typed.

#include "e2e/WindowEndToEnd.h"

#include "kit/Button.h"
#include "kit/TextField.h"
#include "support/AccessibilityRecorder.h"

#include <QLineEdit>
#include <QTest>

#include <gmock/gmock.h>

namespace quillane::test {
namespace {

using ::testing::IsEmpty;

class SecretsEndToEndTest : public WindowEndToEndTest {
protected:
    static void expectOnlyBullets(const QStringList& told)
    {
        EXPECT_FALSE(told.isEmpty()) << "tools hear the typing";
        for (const QString& text : told)
            EXPECT_EQ(text, QString(text.size(), QChar(0x2022)));
    }
};

TEST_F(SecretsEndToEndTest, SigningInWithASecondFactorTellsNoAssistiveToolThePasswordOrTheCode)
{
    AccessibilityRecorder recorder;
    openWindow();
    ASSERT_NE(login(), nullptr);
    const std::string user = "sofia";
    const QString password = QString::fromStdString(passwordOf(user));
    QLineEdit* passwordEditor = login()->passwordField()->lineEdit();
    QLineEdit* codeEditor = login()->codeField()->lineEdit();

    type(login()->userField(), QString::fromStdString(user));
    type(login()->passwordField(), password);
    click(login()->submitButton());
    ASSERT_TRUE(waitFor([&] { return login() && login()->codeField()->isVisible() && !login()->isBusy(); }));
    const QString code = QString::fromStdString(devserver::currentCode(user).value_or(std::string()));
    ASSERT_EQ(code.size(), 6);
    type(login()->codeField(), code);
    recorder.readTree(window.get());
    QTest::keyClick(codeEditor, Qt::Key_Return);
    ASSERT_TRUE(waitFor(RootPage::shell));
    recorder.readTree(window.get());

    EXPECT_GT(recorder.events(), 0);
    EXPECT_THAT(recorder.carrying(password, passwordEditor), IsEmpty());
    EXPECT_THAT(recorder.carrying(code, codeEditor), IsEmpty());
    expectOnlyBullets(recorder.textsFrom(passwordEditor));
    expectOnlyBullets(recorder.textsFrom(codeEditor));
}

} // namespace
} // namespace quillane::test
