#pragma once
// The detail pane of the channels screen for one selected channel: the
// profile form bound to a ProfileDraft, the content-cost, territory and
// rights, logos and technical sections, and the save with its version
// check, conflict and revert. The channels screen makes one editor per
// channel id and pushes the store's current channel with setChannel().

#include "console/state/AppCommands.h"
#include "console/state/CatalogStore.h"
#include "console/ui/widgets/EditGuard.h"
#include "console/state/Permissions.h"
#include "console/ui/channels/ChannelExtras.h"
#include "console/ui/channels/LogosSection.h"
#include "console/ui/channels/ProfileDraft.h"
#include "console/ui/widgets/FocusHold.h"
#include "kit/Scaffold.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <vector>

namespace quillane {

class Observable;
struct ScreenContext;
class VelmoraBanner;
class VelmoraButton;
class VelmoraScrollArea;
template <typename T>
class VelmoraSelect;
template <typename T>
class VelmoraSegmented;

class ChannelEditor : public VelmoraScaffold {
    Q_OBJECT
public:
    // What the editor works with; in the console all of it is found from the
    // parent (see the second constructor).
    struct Services {
        QPointer<CatalogStore> catalog{};
        QPointer<AppCommands> commands{};
        // The signed-in user's rights, read at every refresh.
        std::function<Permissions()> permissions{};
        // Notifies when the rights may have changed (the session).
        QPointer<Observable> rightsSource{};
        std::function<ConsoleClient*()> assets{};
        FileChooserPlugin* chooser = nullptr;
        // Held while the editor is shown, so that leaving it asks first.
        QPointer<EditGuard> edits{};
    };

    ChannelEditor(cv1::Channel channel, Services services, QWidget* parent = nullptr);
    // In the console: the catalogue store of the context's scope, the
    // rights and workspace of its session, its commands and file chooser.
    ChannelEditor(cv1::Channel channel, const ScreenContext& context, QWidget* parent);
    ~ChannelEditor() override;

    // The store's current version of the channel. Another id starts over; a
    // newer version replaces a clean draft and makes a dirty one stale.
    void setChannel(const cv1::Channel& channel);
    const cv1::Channel& channel() const { return m_channel; }

    ProfileDraft* draft() const { return m_draft; }
    bool isBusy() const { return m_busy; }
    bool isStale() const;
    LogosSection* logos() const { return m_logos; }
    // The width at which the whole form shows without scrolling sideways.
    int fittingWidth() const;

    // The save of the Save button and of the menu's Save.
    void save();
    // The save the edit guard runs: true once saved and nothing unsaved is
    // left (a refusal or a conflict answers false).
    QCoro::Task<bool> saveForLeave();
    void revert();

    static const QList<std::pair<QString, QString>>& genreOptions();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildForm();
    void refresh();
    void reset(const cv1::Channel& channel);
    QCoro::Task<> runSave();
    void bindSave();
    bool startSave();
    void showError(const QString& message);

    Services m_services;
    cv1::Channel m_channel;
    ProfileDraft* m_draft = nullptr;
    bool m_busy = false;
    QString m_error;

    FocusHold m_focusHold{this};
    VelmoraNavBar* m_bar;
    VelmoraScrollArea* m_scroll;
    VelmoraButton* m_revert;
    VelmoraButton* m_save;
    VelmoraBanner* m_staleBanner;
    VelmoraBanner* m_errorBanner;
    VelmoraBanner* m_readOnlyBanner;
    std::vector<DraftField> m_fields;
    VelmoraSelect<QString>* m_genre;
    VelmoraSegmented<int>* m_carriage;
    VelmoraSelect<int>* m_status;
    ContentCostSection* m_cost;
    TerritoryRightsSection* m_territory;
    LogosSection* m_logos;
    TechnicalSection* m_technical;
};

} // namespace quillane
