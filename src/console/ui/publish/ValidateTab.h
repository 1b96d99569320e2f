#pragma once
// The first tab of the publish screen: the findings of the last validation,
// grouped by severity and code; a group opens on a click and its rows open
// the object a finding names.
//
// The tab makes its banners, status line and group boxes once and keeps the
// boxes by group key, so a store change leaves focus and scroll alone; the
// rows of an open group are made again only for another validation.

#include "console/state/PublishStore.h"
#include "console/ui/publish/PublishParts.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

namespace quillane {

class FindingListing;
class VelmoraBadge;
class VelmoraIcon;

class ValidateTab : public QWidget {
    Q_OBJECT
public:
    ValidateTab(PublishStore* store, std::function<void(QString, QString)> onOpen, QWidget* parent = nullptr);

    void refresh();

    // The rows of the open group of `code`, or null while it is closed.
    FindingListing* listing(const QString& code) const;

private:
    // What the tab last showed: busy notifications change none of it.
    struct Shown {
        quint64 revision;
        bool stale;
        QString error;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    // A group's box: its header is kept while validations list the group;
    // its rows are made when it opens and dropped when it closes, without
    // touching the other groups.
    struct GroupBox {
        QString code;
        QPointer<publish::BorderBox> box;
        QPointer<QWidget> header;
        QPointer<VelmoraIcon> chevron;
        QPointer<VelmoraBadge> severity;
        QPointer<VelmoraBadge> needsAck;
        QPointer<VelmoraBadge> count;
        QPointer<FindingListing> listing;
    };

    void showStatus(const cv1::ValidateResponse& validation);
    // Keeps a box per group of the new validation, by key.
    void syncGroups();
    GroupBox makeGroup(const QString& key, const QString& code);
    void configureGroup(GroupBox& box, const FindingGroup& group);
    void toggle(const QString& key);
    void showRows(const QString& key);
    void orderTabStops();

    QPointer<PublishStore> m_store;
    std::function<void(QString, QString)> m_onOpen;
    QSet<QString> m_expanded;
    publish::TabFrame m_frame;
    std::optional<Shown> m_shown;
    std::vector<FindingGroup> m_groups;
    QHash<QString, GroupBox> m_boxes; // by group key

    QPointer<VelmoraBanner> m_stale;
    QPointer<VelmoraBanner> m_error;
    QWidget* m_status;
    VelmoraBadge* m_verdict;
    VelmoraLabel* m_counts;
    QPointer<VelmoraLabel> m_clean;
};

} // namespace quillane
