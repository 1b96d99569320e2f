#pragma once
// The search field: a one-line field with a magnifier and a clear button,
// editing a form's text controller (kit/TextController.h).

#include "kit/TextController.h"
#include "kit/Theme.h"

#include <QWidget>

#include <functional>

class QLineEdit;

namespace quillane {

//   exactly `width` wide; radius 6, 1 px separator border, fill control,
//   padding 6 x 4; magnifier 13 px inset 6; clear button inset 5, shown
//   only while the field holds text.
class VelmoraSearchField : public QWidget {
    Q_OBJECT
public:
    struct Config {
        TextController* controller = nullptr;
        QString placeholder{};
        int width = 220;
        std::function<void(const QString&)> onChanged{};
    };

    explicit VelmoraSearchField(QWidget* parent = nullptr);
    explicit VelmoraSearchField(Config config, QWidget* parent = nullptr);

    void configure(Config config);
    const Config& config() const { return m_config; }

    QLineEdit* lineEdit() const { return m_line; }
    // Where the clear button is; empty while it is hidden.
    QRect clearButtonRect() const;
    QRect magnifierRect() const;
    // Names the editor for assistive tools (kit/Accessible.h).
    void nameEditor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void pushToEditor(const QString& text);
    void userEdited(const QString& text);
    void restyle();
    void clearText();

    Config m_config;
    TextBinding m_binding;
    QLineEdit* m_line;
};

} // namespace quillane
