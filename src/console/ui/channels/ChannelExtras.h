#pragma once
// Three blocks of the channel editor's form: what the operator pays for the
// channel, where it may be shown with its recording rights, and the
// read-only technical facts. None keeps state of its own: the editor pushes
// the draft, the right and the draft's problems into them on every refresh.

#include "console/ui/channels/ProfileDraft.h"
#include "kit/Menu.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace quillane {

class FactRow;
class VelmoraLabel;

// One bound text field inside a form row, with its problem under it.
struct DraftField {
    VelmoraTextField* field = nullptr;
    TextController ProfileDraft::*controller = nullptr;
    QString key;      // the problem shown under it; empty: none
    VelmoraTextField::Config base{};

    void update(ProfileDraft& draft, bool editable, const DraftProblems& problems) const;
};

class ContentCostSection : public QWidget {
    Q_OBJECT
public:
    explicit ContentCostSection(QWidget* parent = nullptr);
    void update(ProfileDraft& draft, bool editable, const DraftProblems& problems);

private:
    VelmoraLabel* m_caption;
    std::vector<DraftField> m_fields;
    VelmoraSelect<int>* m_fee;
};

class TerritoryRightsSection : public QWidget {
    Q_OBJECT
public:
    explicit TerritoryRightsSection(QWidget* parent = nullptr);
    void update(ProfileDraft& draft, bool editable, const DraftProblems& problems);

private:
    std::vector<DraftField> m_fields;
    VelmoraSwitch* m_dvr;
    VelmoraSwitch* m_startOver;
    VelmoraSwitch* m_catchUp;
};

class TechnicalSection : public QWidget {
    Q_OBJECT
public:
    explicit TechnicalSection(QWidget* parent = nullptr);
    // `bundleLabel`: the label of the channel's bundle as the store knows it.
    void update(const cv1::Channel& channel, const std::optional<QString>& bundleLabel);

    // The eight rows' values, as shown.
    QStringList values() const;

private:
    std::vector<FactRow*> m_rows;
};

} // namespace quillane
