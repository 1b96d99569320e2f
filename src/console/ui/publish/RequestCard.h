#pragma once
// The card of one export request in the approvals section: its state, who
// asked and when, the note, the decision, the impact, who can approve, why
// the user cannot, and the approve, cancel and reject actions.
//
// The card is made once per request and configured on every change, so the
// reason typed into its reject field, and the focus, survive; a part that
// the request no longer shows is dropped, one it shows again is made anew.

#include "console/api/ConsoleApi.h"
#include "console/ui/publish/PublishRules.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace quillane {

class ImpactView;
class PublishStore;
class TextController;
class VelmoraBadge;
class VelmoraBanner;
class VelmoraButton;
class VelmoraLabel;

class RequestCard : public QWidget {
    Q_OBJECT
public:
    struct Config {
        cv1::PendingExport request;
        PublishRights rights;
        int busy = 0;                                  // the store's foreground operations
        bool shown = false;                            // a closed request's impact opened
        const std::vector<cv1::User>* users = nullptr; // the user list followed, or none
    };

    // `reason` holds the reject reason of this request and outlives the
    // card; `onToggle` opens or closes a closed request's impact.
    RequestCard(const QString& id, PublishStore* store, TextController* reason, std::function<void()> onToggle,
                QWidget* parent = nullptr);

    void configure(const Config& config);

private:
    QWidget* header(const Config& config, const RequestOffer& offer);
    QWidget* note(const cv1::PendingExport& request);
    QWidget* decision(const cv1::PendingExport& request);
    QWidget* impact(const cv1::PendingExport& request, const RequestOffer& offer);
    QWidget* approvers(const Config& config, const RequestOffer& offer);
    QWidget* blocker(const cv1::PendingExport& request, const RequestOffer& offer);
    QWidget* actions(const Config& config, const RequestOffer& offer);
    QWidget* rejectRow(const RequestOffer& offer);
    void updateReject();

    QString m_id;
    QPointer<PublishStore> m_store;
    TextController* m_reason;
    std::function<void()> m_onToggle;
    cv1::PendingExport m_request;
    int m_busy = 0;
    QVBoxLayout* m_layout;
    QList<QPointer<QWidget>> m_parts;

    QWidget* m_header;
    VelmoraBadge* m_state;
    VelmoraLabel* m_by;
    QPointer<VelmoraButton> m_toggle;
    QPointer<VelmoraLabel> m_note;
    QPointer<VelmoraLabel> m_decision;
    QPointer<ImpactView> m_impact;
    QPointer<VelmoraLabel> m_whoApproves;
    QPointer<VelmoraBanner> m_noApprover;
    QPointer<VelmoraBanner> m_blocker;
    QPointer<QWidget> m_actions;
    VelmoraButton* m_approve = nullptr;
    QPointer<VelmoraButton> m_cancel;
    QPointer<QWidget> m_rejectRow;
    VelmoraButton* m_reject = nullptr;
};

} // namespace quillane
