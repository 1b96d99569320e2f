#pragma once
// The kit's text cursor: `width::caret` of accent with rounded ends
// (`radius::caret`), fading out and back in as it blinks, in place of the
// toolkit's inverted 1 px cursor.
// The kit's single-line and multi-line editors are these two.

#include <QLineEdit>
#include <QPlainTextEdit>

class QVariantAnimation;

namespace quillane {

// The blinking of one editor's cursor: fully shown after every move and
// edit, then fading out and in with the platform's flash time.
class VelmoraCaret : public QObject {
    Q_OBJECT
public:
    explicit VelmoraCaret(QWidget* editor);

    // Shows the cursor fully again and restarts the blinking.
    void restart();
    void stop();
    // 0 (hidden) to 1.
    qreal opacity() const { return m_opacity; }

    // Paints the cursor whose toolkit rectangle is `cursor` (the editor's
    // own cursorRect(); the cursor's x lies at its middle).
    void paint(QPainter& painter, const QRect& cursor) const;
    // Where `paint` draws for that rectangle.
    static QRectF caretRect(const QRect& cursor);

Q_SIGNALS:
    void blinked();

private:
    QWidget* m_editor;
    QVariantAnimation* m_blink;
    qreal m_opacity = 0;
};

class VelmoraLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit VelmoraLineEdit(QWidget* parent = nullptr);

    // The painted cursor, in this widget's coordinates; empty while none
    // shows (no focus, or a selection).
    QRectF caretRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    VelmoraCaret* m_caret;
};

class VelmoraPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit VelmoraPlainTextEdit(QWidget* parent = nullptr);

    // The painted cursor, in the viewport's coordinates; empty while none
    // shows.
    QRectF caretRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    VelmoraCaret* m_caret;
};

} // namespace quillane
