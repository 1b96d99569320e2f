#pragma once
// The screen of each section. The shell makes one afresh each time its
// section becomes current and deletes it when another is chosen.
//
// A screen is handed what it works with (the context) and made with its
// parent already in the window. It binds its menu commands while shown and
// unbinds them in its destructor.

#include "console/state/Navigation.h"
#include "console/ui/widgets/ScreenContext.h"
#include "kit/Scaffold.h"

namespace quillane {

// "Channels", "Bundles", …: the section's name with its first letter in
// upper case, as the sidebar and the View menu write it.
QString sectionTitle(Section section);

// The screen of `section` on `context`, a child of `parent`.
QWidget* makeSectionScreen(Section section, const ScreenContext& context, QWidget* parent);

// Stands where a section's screen is not built yet: its title in the bar.
class PlaceholderScreen : public VelmoraScaffold {
    Q_OBJECT
public:
    PlaceholderScreen(Section section, QWidget* parent = nullptr);
};

} // namespace quillane
