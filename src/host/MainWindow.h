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

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Sizes and centres the window on its screen; `frame` is the window's
    // decoration, once the platform knows it.
    void fitToScreen(const QMargins& frame);
    // Once shown, fits again with the real decoration if the frame would
    // leave the screen.
    void fitFrameToScreen();

    QWidget* m_content;
    bool m_shownOnce = false;
};

} // namespace quillane
