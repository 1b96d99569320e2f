/*
 * Sizes the main window to the primary screen's free area at construction, then once more after
 * the first show, when the window frame is known. fitToScreen hands the screen rectangle, the
 * preferred and minimum content sizes and the frame margins to initialWindowGeometry, and applies
 * the minimum size and content geometry it returns.
 */
#include "host/MainWindow.h"

#include "host/WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace quillane {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), m_content(new QWidget(this))
{
    m_content->setObjectName("content-area");
    m_content->setLayout(new QVBoxLayout);
    m_content->layout()->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(m_content);
    fitToScreen({});
    setWindowTitle("Quillane");
}

void MainWindow::fitToScreen(const QMargins& frame)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const WindowGeometry geometry = initialWindowGeometry(screen ? screen->availableGeometry() : QRect(),
                                                          initialContentSize, minimumContentSize, frame);
    setMinimumSize(geometry.minimum);
    setGeometry(geometry.content);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The decoration is known only once the window is on screen.
    QTimer::singleShot(0, this, &MainWindow::fitFrameToScreen);
}

void MainWindow::fitFrameToScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // Refits only when the frame is known and the framed window spills past the screen's available
    // area; otherwise the first fit stands.
    if (!screen || frame.isNull() || screen->availableGeometry().contains(geometry().marginsAdded(frame)))
        return;
    fitToScreen(frame);
}

} // namespace quillane
