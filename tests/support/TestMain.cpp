// GoogleTest main for every test program: one QApplication on the offscreen
// platform, with the font shipped with the tests as the default.

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
