/*
 * Implements the shared bundle helpers: the held store's refusal, the two sources of rights, the
 * on-screen check and the range text.
 */
#include "console/ui/bundles/BundleSupport.h"

#include "console/api/SignedOutApi.h"
#include "console/state/SessionController.h"
#include "kit/Navigator.h"

namespace quillane {

CatalogStore& HeldStore::require() const
{
    if (!m_store)
        throw SignedOutApi::refusal();
    return *m_store;
}

RightsSource RightsSource::of(SessionController* session)
{
    QPointer<SessionController> held(session);
    // The session is held weakly; once it is deleted, the rights read as default Permissions.
    return {session, [held] { return held ? held->permissions() : Permissions(); }};
}

RightsSource RightsSource::fixed(Permissions permissions)
{
    return {nullptr, [permissions] { return permissions; }};
}

bool isStillShown(const QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return false;
    // The nearest route above the widget decides; a visible widget under no route counts as shown.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* route = qobject_cast<const VelmoraRoute*>(w))
            return !route->isClosing();
    }
    return true;
}

QString rangeHelpText(const cv1::Bundle& bundle)
{
    // A zero end reads as open.
    const QString end = bundle.lcn_end() != 0 ? QString::number(bundle.lcn_end()) : QStringLiteral("open");
    return QStringLiteral("Range ") + QString::number(bundle.lcn_start()) + QStringLiteral(" to ") + end
        + QStringLiteral(".");
}

} // namespace quillane
