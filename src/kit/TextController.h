#pragma once
// The text controller that a form owns, and the binding through which a
// kit field edits one.
//
// Data flow: the user's edits go field -> controller -> `onChanged`; the
// owner's changes go controller -> field, and the field replaces its text
// only when it differs, so that cursor, selection and undo survive an owner
// that pushes back the text it was just told about.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace quillane {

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

// A field's link to the controller it edits. `push` puts a text into the
// field's editor (and does nothing when the editor already holds it); it
// runs on binding and on every change of the controller, for as long as
// `owner` lives.
class TextBinding {
public:
    TextBinding(QObject* owner, std::function<void(const QString&)> push);
    ~TextBinding();
    TextBinding(const TextBinding&) = delete;
    TextBinding& operator=(const TextBinding&) = delete;

    // Binds `controller` (none: unbound) and pushes its text. Binding the
    // controller that is already bound does nothing.
    void bind(TextController* controller);
    // Forgets the controller, so that the next `bind` pushes its text again
    // (for a field that has just made a new editor).
    void unbind();
    TextController* controller() const { return m_controller; }

    // A user's edit: the controller takes the text, then `onChanged` hears
    // of it. `onChanged` is the owner's callback as it was before the edit;
    // the controller's listeners may reconfigure the field meanwhile.
    void edited(const QString& text, std::function<void(const QString&)> onChanged) const;

private:
    QObject* m_owner;
    std::function<void(const QString&)> m_push;
    QPointer<TextController> m_controller;
    QMetaObject::Connection m_connection;
};

} // namespace quillane
