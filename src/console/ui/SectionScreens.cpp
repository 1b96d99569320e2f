/*
 * Maps each section to the widget that shows it, handing every screen the shared context and its
 * parent, and derives the section's display title from its name; PlaceholderScreen gives a bare
 * titled page.
 */
#include "console/ui/SectionScreens.h"

#include "console/ui/admin/AuditScreen.h"
#include "console/ui/admin/UsersScreen.h"
#include "console/ui/bundles/BundlesScreen.h"
#include "console/ui/channels/ChannelsScreen.h"
#include "console/ui/packages/PackagesScreen.h"
#include "console/ui/publish/PublishScreen.h"

namespace quillane {

QString sectionTitle(Section section)
{
    // The first letter is raised only when there is one, so "channels" becomes "Channels" and an
    // empty name comes back empty instead of indexing past its end.
    QString name = sectionName(section);
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

// One line per section: replace a placeholder with the section's screen.
QWidget* makeSectionScreen(Section section, const ScreenContext& context, QWidget* parent)
{
    switch (section) {
    case Section::channels:
        return new ChannelsScreen(context, parent);
    case Section::bundles:
        return new BundlesScreen(context, parent);
    case Section::packages:
        return new PackagesScreen(context, parent);
    case Section::publish:
        return new PublishScreen(context, parent);
    case Section::audit:
        return new AuditScreen(context, parent);
    case Section::users:
        return new UsersScreen(context, parent);
    }
    // Reached only by a section value that none of the cases above names.
    return new PlaceholderScreen(section, parent);
}

PlaceholderScreen::PlaceholderScreen(Section section, QWidget* parent) : VelmoraScaffold(parent)
{
    // The object name is "screen-" plus the section's name, the same pattern AuditScreen uses for
    // "screen-audit".
    setObjectName("screen-" + sectionName(section));
    setNavBar(new VelmoraNavBar({.title = sectionTitle(section)}));
    setBody(new QWidget);
}

} // namespace quillane
