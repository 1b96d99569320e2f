#pragma once
// How the screens name values of the catalogue that more than one section
// shows.

#include <QString>

namespace quillane {

// "Base", "Add-on", "Films", or "Not set" for any other kind.
QString bundleKindText(int kind);

} // namespace quillane
