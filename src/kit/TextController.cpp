/*
 * Keeps one field's text and signals only on a real change. A binding links one controller to a
 * field through a push callback, which runs on bind and on each change. User edits flow back
 * through `edited`.
 */
#include "kit/TextController.h"

namespace quillane {

TextController::TextController(QObject* parent) : QObject(parent) {}

TextController::TextController(const QString& text, QObject* parent) : QObject(parent), m_text(text) {}

void TextController::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged(m_text);
}

TextBinding::TextBinding(QObject* owner, std::function<void(const QString&)> push)
    : m_owner(owner), m_push(std::move(push))
{
}

TextBinding::~TextBinding()
{
    QObject::disconnect(m_connection);
}

void TextBinding::bind(TextController* controller)
{
    // After `unbind` the connection is empty, so binding the same controller again does push its
    // text.
    if (controller == m_controller && m_connection)
        return;
    unbind();
    m_controller = controller;
    if (controller) {
        // With `m_owner` as context, Qt drops the connection once the owner is destroyed.
        m_connection = QObject::connect(controller, &TextController::textChanged, m_owner, m_push);
        m_push(controller->text());
    }
}

void TextBinding::unbind()
{
    QObject::disconnect(m_connection);
    m_connection = {};
    m_controller = nullptr;
}

void TextBinding::edited(const QString& text, std::function<void(const QString&)> onChanged) const
{
    // `m_controller` is a QPointer, so a deleted controller reads as null and the edit reaches
    // only `onChanged`.
    if (m_controller)
        m_controller->setText(text);
    if (onChanged)
        onChanged(text);
}

} // namespace quillane
