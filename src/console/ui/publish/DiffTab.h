#pragma once
// The second tab of the publish screen: the last diff, object by object and
// field by field, under the baseline line, the stale banner and the impact.
//
// The lines above the changes are made once and configured on each store
// change; the changes are laid out again only for another diff, so the
// reader's place survives.

#include "console/state/PublishStore.h"
#include "console/ui/publish/PublishParts.h"

#include <QPointer>

#include <optional>

namespace quillane {

class DiffListing;
class ImpactView;

class DiffTab : public QWidget {
    Q_OBJECT
public:
    explicit DiffTab(PublishStore* store, QWidget* parent = nullptr);

    void refresh();

    DiffListing* listing() const { return m_listing; }

private:
    // What the tab last showed: the store's diff and stale flag.
    struct Built {
        quint64 revision;
        bool stale;
        friend bool operator==(const Built&, const Built&) = default;
    };

    void showDiff(const cv1::DiffResponse& diff);

    QPointer<PublishStore> m_store;
    publish::TabFrame m_frame;
    std::optional<Built> m_built;
    VelmoraLabel* m_baseline;
    QPointer<VelmoraBanner> m_stale;
    QPointer<ImpactView> m_impact;
    QPointer<VelmoraLabel> m_noChanges;
    DiffListing* m_listing;
};

} // namespace quillane
