#pragma once
// Text input: the text controller that a form owns, the kit text field
// that edits one, and the search field.
//
// Data flow: the user's edits go field -> controller -> `onChanged`; the
// owner's changes go controller -> field, and the field replaces its text
// only when it differs, so that cursor, selection and undo survive an owner
// that pushes back the text it was just told about.

#include "kit/Text.h"
#include "kit/Theme.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace quillane {

class VelmoraLabel;

// The editable, observable text of one field. Owned by the form (or draft)
// that makes it; fields only borrow it.
class TextController : public QObject {
    Q_OBJECT
public:
    explicit TextController(QObject* parent = nullptr);
    explicit TextController(const QString& text, QObject* parent = nullptr);

    const QString& text() const { return m_text; }
    // Notifies only when the text differs.
    void setText(const QString& text);
    void clear() { setText(QString()); }

Q_SIGNALS:
    void textChanged(const QString& text);

private:
    QString m_text;
};

//   field box: radius 6, 1 px border (separator, danger with an error),
//              fill control (group while disabled), padding 8 x 5
//   error:     caption in danger, 3 px under the box
class VelmoraTextField : public QWidget {
    Q_OBJECT
public:
    struct Config {
        TextController* controller = nullptr;
        QString placeholder{};
        bool obscure = false;  // a password: single line, bullets, never copied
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
    // The editor: a QLineEdit for a single line, a QPlainTextEdit otherwise.
    QLineEdit* lineEdit() const { return m_line; }
    QPlainTextEdit* textEdit() const { return m_multi; }
    QWidget* editor() const;
    VelmoraLabel* errorLabel() const { return m_error; }
    // The painted box around the editor, in this widget's coordinates.
    QRect boxRect() const;
    // Lines the multi-line editor shows now (min to max lines).
    int visibleLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuildEditor();
    void bind(TextController* controller);
    void pushToEditor(const QString& text);
    void userEdited(const QString& text);
    void restyle();
    void fitLines();

    Config m_config;
    QPointer<TextController> m_bound;
    QMetaObject::Connection m_binding;
    QWidget* m_box;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    VelmoraLabel* m_error;
    bool m_pushing = false;
    bool m_shownOnce = false;
};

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void bind(TextController* controller);
    void pushToEditor(const QString& text);
    void userEdited(const QString& text);
    void restyle();
    void clearText();

    Config m_config;
    QPointer<TextController> m_bound;
    QMetaObject::Connection m_binding;
    QLineEdit* m_line;
};

} // namespace quillane
