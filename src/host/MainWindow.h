#pragma once

#include <QMainWindow>

namespace quillane {

// The console's one window. It holds no state of its own: the application
// library builds everything inside `contentArea()`.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize minimumContentSize{1040, 680};
    static constexpr QSize initialContentSize{1320, 820};

    explicit MainWindow(QWidget* parent = nullptr);
    QWidget* contentArea() const { return m_content; }

private:
    QWidget* m_content;
};

} // namespace quillane
