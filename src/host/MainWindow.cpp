#include "host/MainWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace quillane {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), m_content(new QWidget(this))
{
    m_content->setObjectName("content-area");
    m_content->setLayout(new QVBoxLayout);
    m_content->layout()->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(m_content);
    setMinimumSize(minimumContentSize);
    resize(initialContentSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));
    setWindowTitle("Quillane");
}

} // namespace quillane
