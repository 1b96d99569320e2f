#pragma once
// The publish section: a navigation bar with the validation counts, the
// choice of tab (validate, diff, export) and the Validate button, over the
// tab chosen. A tab is made when it is chosen and forgotten when another
// is.

#include "console/state/PublishStore.h"
#include "kit/Scaffold.h"

#include <QPointer>

class QVBoxLayout;

namespace quillane {

class AppCommands;
class Navigation;
class SessionController;
struct ScreenContext;
class VelmoraButton;
template <typename T>
class VelmoraSegmented;

class PublishScreen : public VelmoraScaffold {
    Q_OBJECT
public:
    enum class Tab { validate, diff, export_ };

    PublishScreen(SessionController* session, PublishStore* store, Navigation* navigation, AppCommands* commands,
                  QWidget* parent = nullptr);
    // In the console: the session, navigation and commands of the root and
    // the publish store of the workspace scope, found from `parent`.
    PublishScreen(const ScreenContext& context, QWidget* parent);
    ~PublishScreen() override;

    Tab tab() const { return m_tab; }
    QWidget* tabView() const { return m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void showTab(Tab tab);
    void refreshTab();
    void refreshAll();

    QPointer<SessionController> m_session;
    QPointer<PublishStore> m_store;
    QPointer<Navigation> m_navigation;
    QPointer<AppCommands> m_cmds;
    Tab m_tab = Tab::validate;
    bool m_firstShown = false;
    VelmoraSegmented<Tab>* m_segments;
    VelmoraButton* m_validate;
    QVBoxLayout* m_bodyColumn;
    QWidget* m_view = nullptr;
};

} // namespace quillane
