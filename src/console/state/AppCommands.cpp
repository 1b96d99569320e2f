#include "console/state/AppCommands.h"

#include "core/Async.h"

#include <QtGlobal>

namespace quillane {

AppCommands::AppCommands(QObject* parent)
    : Observable(parent)
{
}

void AppCommands::bind(Cmd cmd, const void* owner, Handler handler)
{
    if (!handler) // running it would throw into the event loop
        return;
    m_handlers.insert_or_assign(cmd, Binding{owner, std::move(handler)});
    notifyLater();
}

void AppCommands::unbind(Cmd cmd, const void* owner)
{
    const auto it = m_handlers.find(cmd);
    if (it == m_handlers.end() || it->second.owner != owner)
        return;
    m_handlers.erase(it);
    notifyLater();
}

bool AppCommands::has(Cmd cmd) const
{
    return m_handlers.contains(cmd);
}

bool AppCommands::run(Cmd cmd)
{
    const auto it = m_handlers.find(cmd);
    if (it == m_handlers.end())
        return false;
    // A copy: the handler may unbind itself, which would destroy it mid-call.
    const Handler handler = it->second.handler;
    handler();
    return true;
}

void AppCommands::dispose()
{
    m_disposed = true;
    disconnect(this, &Observable::changed, nullptr, nullptr);
}

// Each bind and unbind notifies on its own, after the frame in which it
// happened, so views never rebuild in the middle of building.
void AppCommands::notifyLater()
{
    runAfterFrame(this, [this] {
        if (!m_disposed)
            notify();
    });
}

} // namespace quillane
