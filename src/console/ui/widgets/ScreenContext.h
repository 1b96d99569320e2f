#pragma once
// What a screen needs from the console it is shown in: the session, the
// stores of the workspace scope, the navigation, the command registry and
// the host's file chooser. The root builds one when it makes a screen and
// hands it down; a screen passes it on to the views it makes. All of it
// outlives the screens; any of it may be null (a view made outside a
// console).

#include "console/ui/widgets/WorkspaceScope.h"

namespace quillane {

class AppCommands;
class FileChooserPlugin;
class Navigation;
class SessionController;

struct ScreenContext {
    SessionController* session = nullptr;
    WorkspaceScope* scope = nullptr;
    Navigation* navigation = nullptr;
    AppCommands* commands = nullptr;
    // Not owned: the host's plug-in outlives the window's content.
    FileChooserPlugin* fileChooser = nullptr;

    // The stores the scope hands out now; null without a scope.
    CatalogStore* catalog() const { return scope ? &scope->catalog() : nullptr; }
    PublishStore* publish() const { return scope ? &scope->publish() : nullptr; }
    AuditStore* audit() const { return scope ? &scope->audit() : nullptr; }
    UsersStore* users() const { return scope ? &scope->users() : nullptr; }
};

} // namespace quillane
