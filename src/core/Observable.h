#pragma once

#include <QObject>

namespace quillane {

// Base of every state object: views connect to `changed()` and refresh.
class Observable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();

protected:
    void notify() { Q_EMIT changed(); }
};

} // namespace quillane
