#pragma once
// The channels screen's detail pane for several selected channels: their
// number and names, and a button per bundle to put them in (or "Remove from
// bundle"), or a line saying the user's role cannot change bundles.
//
// The pane is made again only when what it shows changed, and its bundle
// buttons are made once and moved from one pane to the next: a keystroke
// with thousands selected reads none of their messages again.

#include "console/state/CatalogStore.h"
#include "console/ui/channels/ChannelColumns.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillane {

class SessionController;
class VelmoraButtonFlow;

class MultiSummary : public QObject {
    Q_OBJECT
public:
    // `host` is the screen: the panes and the buttons are made inside it.
    // `assign` puts the channels selected when a button is pressed in a
    // bundle (none: out of theirs).
    MultiSummary(QWidget* host, CatalogStore* store, SessionController* session,
                 std::function<void(std::optional<cv1::Bundle>)> assign);

    // Whether the pane shown holds what `channels`, selected at
    // `selectionRevision`, would give.
    bool shows(const std::vector<ChannelRow>& channels, quint64 selectionRevision) const;
    // A new pane for `channels`.
    QWidget* make(const std::vector<ChannelRow>& channels, quint64 selectionRevision);
    // The pane shown goes: its buttons are kept hidden for the next one.
    void leave();

private:
    // What a pane shows: the channels' number and names, the bundles' ids
    // and labels and whether the user may move them.
    struct Content {
        QString names; // as many names as the line can show, then "…" for the rest
        size_t count = 0;
        std::vector<std::pair<std::string, std::string>> bundles;
        bool canEdit = false;
        // What it was made from: the revisions of the store's channel and
        // bundle lists, and of the selection.
        std::pair<quint64, quint64> lists;
        quint64 selection = 0;
    };

    Content content(const std::vector<ChannelRow>& channels, quint64 selectionRevision) const;
    QWidget* makePane(const Content& content);
    // A button per bundle and "Remove from bundle", painted by one widget:
    // given new buttons only when the bundles change.
    VelmoraButtonFlow* bundleButtons(const std::vector<std::pair<std::string, std::string>>& bundles);
    void parkBundleButtons();

    QWidget* m_host;
    QPointer<CatalogStore> m_store;
    QPointer<SessionController> m_session;
    std::function<void(std::optional<cv1::Bundle>)> m_assign;
    std::optional<Content> m_shown; // what the shown pane shows
    QPointer<VelmoraButtonFlow> m_bundleButtons;
    std::vector<std::pair<std::string, std::string>> m_bundleButtonsFor; // the bundles it has buttons for
};

} // namespace quillane
