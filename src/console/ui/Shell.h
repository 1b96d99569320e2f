#pragma once
// The frame of a signed-in console: the sidebar of sections (with the
// footer at its foot) and the screen of the current section.
//
//   split view, sidebar 200 at first:
//   │ 14 px gap                 │                                   │
//   │ Channels           312    │  the screen of Navigation.section │
//   │ Bundles             12    │                                   │
//   │ …                         │                                   │
//   │ footer                    │                                   │
//
// It follows the controller, the navigation and the session's catalogue.
// Only a change of section makes a new screen (the old one is deleted,
// unbinding its commands); every other notification keeps it. A user
// without the owner role who is left on the users section (an owner signed
// out and another user signed in) is moved to channels.

#include "console/state/CatalogStore.h"
#include "console/state/Navigation.h"
#include "console/state/SessionController.h"
#include "console/ui/widgets/ScreenContext.h"
#include "kit/Sidebar.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace quillane {

class Footer;
class VelmoraSplitView;

// The sidebar entries: the six sections in order, "users" only for an
// owner; the first three carry the full list's count once the catalogue
// has loaded.
QList<VelmoraSidebarItem> shellSidebarItems(const CatalogStore& catalog, bool owner);

class Shell : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 200;
    static constexpr int sidebarTopGap = 14;

    // Follows the context's session, navigation and scope, and hands the
    // context to each screen it makes.
    Shell(const ScreenContext& context, QWidget* parent);

    VelmoraSplitView* splitView() const { return m_split; }
    VelmoraSidebar* sidebar() const { return m_sidebar; }
    Footer* footer() const { return m_footer; }
    // The screen shown now and its section; none before the first build.
    QWidget* screen() const { return m_screen; }
    std::optional<Section> screenSection() const { return m_screenSection; }

private:
    void refresh();
    void followCatalog();
    void select(const QString& id);
    // The focus follows the chosen section on every path that changes it:
    // focus left on the screen that goes or on another entry, now or when
    // a page over them closes, goes to the entry of `section`.
    void focusChosenEntry(Section section);

    ScreenContext m_context;
    QPointer<SessionController> m_controller;
    QPointer<Navigation> m_navigation;
    QPointer<WorkspaceScope> m_scope;
    QPointer<CatalogStore> m_catalog;
    QMetaObject::Connection m_catalogConnection;
    VelmoraSplitView* m_split;
    VelmoraSidebar* m_sidebar;
    Footer* m_footer;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_screen;
    std::optional<Section> m_screenSection;
};

} // namespace quillane
