#pragma once
// The packages section: the package templates (offers made of bundles, with
// a kind and a suggested monthly price) and, beside them, the editor of the
// selected template or of a new one.

#include "console/state/CatalogStore.h"
#include "kit/Children.h"
#include "kit/Scaffold.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace quillane {

class AppCommands;
class Navigation;
class SessionController;
struct ScreenContext;
class TextController;
class VelmoraBanner;
class VelmoraButton;
class VelmoraCheckbox;
class VelmoraList;
class VelmoraSplitPane;
class VelmoraTextField;
class VelmoraFormRow;
class VelmoraSegmentedControl;

// What the package form checks before it sends anything: the first
// failing check's text, or none.
struct PackageFormCheck {
    std::optional<QString> error;
    qint64 priceCentavos = 0;
};
PackageFormCheck checkPackageForm(bool isNew, const QString& id, const QString& label, const QString& price);

// "Base", "Add-on" or "Not set".
QString packageKindText(int kind);

class PackageEditor : public VelmoraScaffold {
    Q_OBJECT
public:
    // `package` none: a new template. `onSaved` gets the saved template's id,
    // or none after a deletion.
    PackageEditor(CatalogStore* store, SessionController* session, AppCommands* commands,
                  std::optional<cv1::PackageTemplate> package,
                  std::function<void(std::optional<QString>)> onSaved, QWidget* parent = nullptr);
    ~PackageEditor() override;

    bool isNew() const { return !m_package.has_value(); }
    bool isBusy() const { return m_busy; }
    const std::optional<QString>& error() const { return m_error; }
    const QStringList& bundles() const { return m_bundles; }
    cv1::PackageKind kind() const { return m_kind; }

    QCoro::Task<> save();
    QCoro::Task<> remove();

private:
    void refresh();
    void rebuildBundles();
    void setError(std::optional<QString> error);

    QPointer<CatalogStore> m_store;
    QPointer<SessionController> m_session;
    QPointer<AppCommands> m_cmds;
    std::optional<cv1::PackageTemplate> m_package;
    std::function<void(std::optional<QString>)> m_onSaved;

    TextController* m_id;
    TextController* m_label;
    TextController* m_price;
    cv1::PackageKind m_kind = cv1::PACKAGE_KIND_BASE;
    QStringList m_bundles;
    bool m_busy = false;
    std::optional<QString> m_error;

    VelmoraButton* m_delete;
    VelmoraButton* m_save;
    VelmoraTextField* m_idField = nullptr;
    VelmoraTextField* m_labelField;
    VelmoraTextField* m_priceField;
    VelmoraSegmentedControl* m_kindControl;
    QWidget* m_bundleBox;
    QVBoxLayout* m_bundleColumn;
    VelmoraKeyedWidgets<VelmoraCheckbox> m_bundleBoxes;
    VelmoraBanner* m_banner;
};

class PackagesScreen : public VelmoraScaffold {
    Q_OBJECT
public:
    PackagesScreen(CatalogStore* store, SessionController* session, AppCommands* commands, Navigation* navigation,
                   QWidget* parent = nullptr);
    // In the console: the catalogue store of the context's scope, its
    // session, commands and navigation.
    PackagesScreen(const ScreenContext& context, QWidget* parent);
    ~PackagesScreen() override;

    const std::optional<QString>& selectedId() const { return m_selectedId; }
    bool isCreating() const { return m_creating; }
    // The editor shown, if any, and its key ("new" or id-version).
    PackageEditor* editor() const { return m_editor; }
    const QString& editorKey() const { return m_editorKey; }

    void newPackage();
    void select(const std::optional<QString>& id);

private:
    void dependenciesChanged();
    void refresh();
    void showDetail();

    QPointer<CatalogStore> m_store;
    QPointer<SessionController> m_session;
    QPointer<AppCommands> m_cmds;
    QPointer<Navigation> m_navigation;
    std::optional<QString> m_selectedId;
    bool m_creating = false;

    VelmoraButton* m_new;
    VelmoraList* m_list;
    VelmoraSplitPane* m_split;
    QPointer<PackageEditor> m_editor;
    QString m_editorKey;
};

} // namespace quillane
