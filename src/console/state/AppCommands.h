#pragma once
// The registry of the menu commands: the screen or editor that is shown binds
// its handler, the menu bar enables an item while a handler is bound, and
// choosing the item runs it.

#include "core/Observable.h"

#include <functional>
#include <map>

namespace quillane {

enum class Cmd { newItem, save, search, refresh };

class AppCommands : public Observable {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit AppCommands(QObject* parent = nullptr);

    // Binds `handler` for `cmd` on behalf of `owner` (the screen or editor
    // that binds it), replacing any earlier binding. Listeners hear of it
    // after the current frame.
    void bind(Cmd cmd, const void* owner, Handler handler);

    // Removes the binding of `cmd` only while `owner` still holds it: a
    // handler that another screen bound meanwhile stays. Listeners hear of it
    // after the current frame.
    void unbind(Cmd cmd, const void* owner);

    bool has(Cmd cmd) const;

    // Runs the bound handler and answers true; false when none is bound. The
    // handler may unbind or rebind commands while it runs.
    bool run(Cmd cmd);

    // Pending notifications are dropped and listeners disconnected.
    void dispose();
    bool disposed() const { return m_disposed; }

private:
    struct Binding {
        const void* owner;
        Handler handler;
    };

    void notifyLater();

    std::map<Cmd, Binding> m_handlers;
    bool m_disposed = false;
};

} // namespace quillane
