// GoogleTest main for every test program: one QApplication on the offscreen
// platform, with the font shipped with the tests as the default.

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Runs what a test left posted once its fixture is gone: coroutines woken
// by the tear-down (a stopped watch loop, a failed pending call) end, and
// objects deleted later are deleted, so nothing stays suspended or alive
// into the next test or past the end of the program (the leak checker
// would report it).
void drainPostedEvents()
{
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

class DrainAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { drainPostedEvents(); }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray fontPath = qgetenv("QUILLANE_TEST_FONT");
    const QString fontFile = fontPath.isEmpty()
        ? QStringLiteral(QUILLANE_SOURCE_DIR "/tests/support/fonts/DejaVuSans.ttf")
        : QString::fromLocal8Bit(fontPath);
    const int id = QFontDatabase::addApplicationFont(fontFile);
    if (id >= 0) {
        QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
        font.setPixelSize(13);
        QApplication::setFont(font);
    }
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DrainAfterEachTest);
    const int result = RUN_ALL_TESTS();
    drainPostedEvents();
    return result;
}
