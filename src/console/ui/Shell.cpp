/*
 * Builds the signed-in frame: a split view whose sidebar lists the sections and whose content
 * column holds exactly one section screen. The constructor ties the session's, the navigation's
 * and the scope's notifications to refresh, and followCatalog rebinds to the scope's current
 * catalogue whenever its stores change, before refresh runs. refresh rebuilds the sidebar and
 * split settings on every notification but makes a screen only when the navigation's section
 * differs from the one shown. select sends sidebar choices through the edit guard, and
 * focusChosenEntry moves the focus to the chosen entry before the old screen is hidden.
 */
#include "console/ui/Shell.h"

#include "console/ui/Footer.h"
#include "console/ui/SectionScreens.h"
#include "console/ui/widgets/EditGuard.h"
#include "console/ui/widgets/Format.h"
#include "kit/Navigator.h"
#include "kit/SplitView.h"

#include <QApplication>
#include <QVBoxLayout>

namespace quillane {

namespace {

struct SectionEntry {
    Section section;
    VelmoraGlyph icon;
};

// This order is the sidebar's order; users is dropped for anyone who is not an owner.
constexpr SectionEntry sectionEntries[] = {
    {Section::channels, VelmoraGlyph::television}, {Section::bundles, VelmoraGlyph::stack},
    {Section::packages, VelmoraGlyph::box},        {Section::publish, VelmoraGlyph::cloudUpload},
    {Section::audit, VelmoraGlyph::docSearch},     {Section::users, VelmoraGlyph::people},
};

template <class List>
QString countOf(const List& list)
{
    // A null list counts as 0 rather than being dereferenced.
    return formatCount(list ? qint64(list->size()) : 0);
}

} // namespace

QList<VelmoraSidebarItem> shellSidebarItems(const CatalogStore& catalog, bool owner)
{
    QList<VelmoraSidebarItem> items;
    for (const SectionEntry& entry : sectionEntries) {
        // A non-owner gets no users entry at all, so the sidebar has five rows for them.
        if (entry.section == Section::users && !owner)
            continue;
        VelmoraSidebarItem item{.id = sectionName(entry.section), .label = sectionTitle(entry.section),
                                .icon = entry.icon};
        // Before the catalogue has loaded no badge is set, so the list does not show counts from
        // lists not yet fetched.
        if (catalog.loaded()) {
            if (entry.section == Section::channels)
                item.badge = countOf(catalog.channels());
            else if (entry.section == Section::bundles)
                item.badge = countOf(catalog.bundles());
            else if (entry.section == Section::packages)
                item.badge = countOf(catalog.packages());
        }
        items << item;
    }
    return items;
}

Shell::Shell(const ScreenContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_controller(context.session), m_navigation(context.navigation),
      m_scope(context.scope)
{
    SessionController* controller = context.session;
    setObjectName("shell");
    m_split = new VelmoraSplitView({.showSidebar = true, .initialSidebarWidth = sidebarWidth}, this);
    m_sidebar = new VelmoraSidebar;
    m_sidebar->setObjectName("shell-sidebar");
    auto* gap = new QWidget;
    // A fixed 14 px spacer as the sidebar header pushes the first entry down.
    gap->setFixedHeight(sidebarTopGap);
    m_sidebar->setHeader(gap);
    m_footer = new Footer(controller);
    m_sidebar->setFooter(m_footer);
    m_split->setSidebar(m_sidebar);
    m_content = new QWidget;
    m_content->setObjectName("shell-content");
    auto* contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    m_split->setContent(m_content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_split);

    if (controller)
        connect(controller, &SessionController::changed, this, &Shell::refresh);
    if (m_navigation)
        connect(m_navigation, &Navigation::changed, this, &Shell::refresh);
    // A new scope brings a new catalogue: followCatalog must run before refresh, or refresh would
    // read the old store or none.
    if (m_scope)
        connect(m_scope, &WorkspaceScope::storesChanged, this, [this] {
            followCatalog();
            refresh();
        });
    // The first build happens here, so a shell shows its screen as soon as it is made, provided
    // the session is signed in.
    followCatalog();
    refresh();
}

void Shell::followCatalog()
{
    // Drops the hook on the previous catalogue so a store that is no longer current cannot trigger
    // refresh.
    disconnect(m_catalogConnection);
    // Without a scope the catalogue is null, and refresh then returns before building anything.
    m_catalog = m_scope ? &m_scope->catalog() : nullptr;
    if (m_catalog)
        m_catalogConnection = connect(m_catalog, &CatalogStore::changed, this, &Shell::refresh);
}

void Shell::select(const QString& id)
{
    const std::optional<Section> section = sectionFromName(id);
    // An id that names no section, or a missing navigation, is ignored.
    if (!section || !m_navigation)
        return;
    // With no edit guard, or when the current section is chosen again, the change goes through at
    // once.
    if (!m_context.edits || m_navigation->section() == *section) {
        m_navigation->go(*section);
        return;
    }
    // Otherwise the guard decides; the navigation is captured as a QPointer so the go is skipped
    // if it has been destroyed before the guard calls back.
    m_context.edits->leave(this, [navigation = m_navigation, wanted = *section] {
        if (navigation)
            navigation->go(wanted);
    });
}

void Shell::focusChosenEntry(Section section)
{
    QWidget* entry = m_sidebar->row(sectionName(section));
    // A missing or hidden entry cannot take the focus, so nothing is moved.
    if (!entry || !entry->isVisible())
        return;
    // Left behind: the screen that goes (hiding it would hand its focus to
    // the next control in the chain, the sidebar's first entry) and the
    // other entries (Space there would go back).
    const auto leftBehind = [this, entry](const QWidget* w) {
        // The chosen entry itself never counts as left behind, so focus already on it stays put.
        return w && w != entry
            && ((m_screen && m_screen->isAncestorOf(w))
                || (qobject_cast<const VelmoraSidebarRow*>(w) && m_sidebar->isAncestorOf(w)));
    };
    // A page open now (a sheet that closes with the screen) gives the focus
    // back when it closes, to where it was when it opened: the chosen entry
    // takes it there too.
    if (auto* navigator = VelmoraNavigator::of(this))
        navigator->redirectFocusBack(leftBehind, entry);
    // Moves the focus now only if it sits on the going screen or on another sidebar entry; focus
    // elsewhere, such as the footer, is left alone.
    if (leftBehind(QApplication::focusWidget()))
        entry->setFocus(Qt::OtherFocusReason);
}

void Shell::refresh()
{
    if (!m_controller || !m_controller->signedIn() || !m_navigation || !m_catalog)
        return; // signed out: the root is about to replace the shell
    // Read on each refresh, so a user who loses the owner role between notifications is caught
    // here.
    const bool owner = m_controller->permissions().isOwner();
    const Section section = m_navigation->section();
    if (section == Section::users && !owner) {
        m_navigation->go(Section::channels); // notifies: refreshed again
        return;
    }

    // Rebuilt on every notification so badge counts and the selected entry follow the catalogue
    // and the navigation.
    m_sidebar->configure({.items = shellSidebarItems(*m_catalog, owner),
                          .selectedId = sectionName(section),
                          .onSelect = [this](const QString& id) { select(id); }});
    m_split->configure({.showSidebar = m_navigation->sidebarShown(), .initialSidebarWidth = sidebarWidth});

    // The same section keeps its screen, so its typed text, selection and scroll survive a
    // catalogue or session notification.
    if (m_screen && m_screenSection == section)
        return;
    if (m_screen) {
        // The focus moves before the old screen is hidden, so hiding it does not pass the focus on
        // to the sidebar's first entry.
        focusChosenEntry(section);
        // Pages opened from the old screen close with it instead of outliving the screen that owns
        // them.
        if (auto* navigator = VelmoraNavigator::of(this))
            navigator->closeOpenedIn(m_screen);
        // Later: the old screen may be running the action that changed the section.
        m_screen->hide();
        m_screen->deleteLater();
    }
    // The section is recorded before the screen is made, so a refresh triggered while it is built
    // sees the new section and does not make a second screen.
    m_screenSection = section;
    m_screen = makeSectionScreen(section, m_context, m_content);
    m_content->layout()->addWidget(m_screen);
    m_screen->show();
}

} // namespace quillane
