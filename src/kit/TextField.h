#pragma once
// Text input: the kit text field. The text controller that a form owns is
// in TextController.h; the search field, in SearchField.h, comes with this
// header so that the family is one include.

#include "kit/SearchField.h"
#include "kit/Text.h"
#include "kit/TextController.h"
#include "kit/Theme.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace quillane {

class VelmoraLabel;
class VelmoraSecretEdit;

//   field box: radius 6, 1 px border (separator, danger with an error),
//              fill control (group while disabled), padding 8 x 5
//   error:     caption in danger, 3 px under the box
//
// A field that is not enabled is read-only: a click or Tab focuses it and
// its text can be selected and copied, but not changed. An obscured field's
// editor holds bullets, never the secret (kit/FieldEditor.h).
class VelmoraTextField : public QWidget {
    Q_OBJECT
public:
    struct Config {
        TextController* controller = nullptr;
        QString placeholder{};
        bool obscure = false;  // a secret: single line, bullets, never copied nor told to assistive tools
        int maxLines = 1;      // 1: single line
        int minLines = 0;      // 0: as maxLines for a single line, else 1
        bool enabled = true;
        bool autofocus = false;
        QString error{};         // empty: none
        Qt::Alignment textAlign = Qt::AlignLeft;
        std::function<void(const QString&)> onChanged{};
        std::function<void(const QString&)> onSubmitted{}; // Return in a single-line field
    };

    explicit VelmoraTextField(QWidget* parent = nullptr);
    explicit VelmoraTextField(Config config, QWidget* parent = nullptr);

    void configure(Config config);
    const Config& config() const { return m_config; }

    void setError(const QString& error);
    void setEnabledField(bool enabled);

    bool isSingleLine() const { return m_config.obscure || m_config.maxLines <= 1; }
    // The text the editor holds (an obscured field's secret, not its bullets).
    QString text() const;
    // The editor: a QLineEdit for a single line (a VelmoraSecretEdit when
    // obscured), a QPlainTextEdit otherwise.
    QLineEdit* lineEdit() const { return m_line; }
    QPlainTextEdit* textEdit() const { return m_multi; }
    QWidget* editor() const;
    VelmoraLabel* errorLabel() const { return m_error; }
    // The painted box around the editor, in this widget's coordinates.
    QRect boxRect() const;
    // Lines the multi-line editor shows now (min to max lines).
    int visibleLines() const;
    // Names the editor for assistive tools (kit/Accessible.h) and has it
    // describe the error.
    void nameEditor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuildEditor();
    void applyEnabled();
    void pushToEditor(const QString& text);
    void userEdited(const QString& text);
    void restyle();
    void fitLines();

    Config m_config;
    TextBinding m_binding;
    QWidget* m_box;
    QLineEdit* m_line = nullptr;
    VelmoraSecretEdit* m_secret = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    VelmoraLabel* m_error;
    bool m_pushing = false;
    bool m_shownOnce = false;
};

} // namespace quillane
