#pragma once
// What the bundle sheets and the range row share: the store they were opened
// with, the user's rights, and a few texts.

#include "console/state/CatalogStore.h"
#include "console/state/Permissions.h"
#include "core/Observable.h"
#include "rpc/ApiError.h"
#include "wire/Wire.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace quillane {

class SessionController;

// The store a sheet or row works on, kept from the moment it opened. The
// workspace deletes its stores when the session ends; from then on every
// action fails with the same refusal as a signed-out store's.
class HeldStore {
public:
    explicit HeldStore(CatalogStore* store = nullptr) : m_store(store) {}

    CatalogStore* get() const { return m_store; }
    explicit operator bool() const { return !m_store.isNull(); }
    CatalogStore* operator->() const { return m_store; }
    CatalogStore& operator*() const { return *m_store; }
    // The store, or the signed-out refusal ("Sign in first.") when it is gone.
    CatalogStore& require() const;

private:
    QPointer<CatalogStore> m_store;
};

// Where a sheet reads the user's rights and hears that they changed.
struct RightsSource {
    QPointer<Observable> notifier{}; // none: the rights never change
    std::function<Permissions()> read{};

    Permissions current() const { return read ? read() : Permissions(); }

    // The signed-in user's rights, read again whenever the session notifies.
    static RightsSource of(SessionController* session);
    static RightsSource fixed(Permissions permissions);
};

// Whether `widget` is still on screen: alive, visible and not on a page that
// is closing. Code that resumes after a wait touches a view only then.
bool isStillShown(const QWidget* widget);

// "Range 100 to 199." or "Range 500 to open."
QString rangeHelpText(const cv1::Bundle& bundle);

} // namespace quillane
