/*
 * Builds and refreshes the cost, territory-and-rights and technical blocks of the channel form.
 * Each text field is a DraftField that holds a pointer to a ProfileDraft controller member, so
 * update() can bind it to whichever draft it is given. Selects and switches write back through
 * ProfileDraft::set with a one-field change, guarded by a QPointer to the draft. The editable flag
 * decides whether fields are enabled and also whether choice widgets get a change callback at all.
 * Problems are looked up by each field's key, while the technical block only reads the channel.
 */
#include "console/ui/channels/ChannelExtras.h"

#include "console/ui/widgets/Format.h"
#include "console/ui/widgets/Sections.h"
#include "kit/FormRow.h"
#include "kit/Text.h"
#include "kit/Tokens.h"

#include <QVBoxLayout>

namespace quillane {

// Rebuilds the config from base each time and binds it to this draft's member controller
// (draft.*controller). Base settings never change after construction, so only the controller, the
// enabled flag and the problem are compared below.
void DraftField::update(ProfileDraft& draft, bool editable, const DraftProblems& problems) const
{
    VelmoraTextField::Config config = base;
    config.controller = &(draft.*controller);
    config.enabled = editable;
    // The field writes the controller itself; the callback only marks the
    // field as one that takes input.
    config.onChanged = [](const QString&) {};
    // Fields made with an empty key, such as Licensor and Contract reference, never show a
    // problem, even if the draft records one.
    config.error = key.isEmpty() ? QString() : problems.value(key);
    const VelmoraTextField::Config& now = field->config();
    if (now.controller == config.controller && now.enabled == config.enabled && now.error == config.error)
        return;  // configuring again on every keystroke would be wasted work
    field->configure(std::move(config));
}

namespace {

// Shared column for all three sections: no margins of its own, with rows spaced by the screen's
// form-row gap.
QVBoxLayout* column(QWidget* owner)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(tokens::screen::formRowGap);
    return layout;
}

// Creates the text field and wraps it, with its label and help, in a form row added to the layout.
// It returns the binding the section keeps for update(); objectName, when given, names the field
// itself rather than the row.
DraftField addField(QVBoxLayout* layout, const QString& label, TextController ProfileDraft::*controller,
                    const QString& key, VelmoraTextField::Config base, const QString& help = {},
                    const QString& objectName = {})
{
    DraftField bound{new VelmoraTextField(), controller, key, std::move(base)};
    if (!objectName.isEmpty())
        bound.field->setObjectName(objectName);
    layout->addWidget(new VelmoraFormRow({.label = label, .help = help}, bound.field));
    return bound;
}

VelmoraSwitch* addSwitch(QVBoxLayout* layout, const QString& label)
{
    auto* toggle = new VelmoraSwitch();
    layout->addWidget(new VelmoraFormRow({.label = label}, toggle));
    return toggle;
}

} // namespace

ContentCostSection::ContentCostSection(QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* layout = column(this);
    layout->addWidget(new FormHeading(u"Content cost"_qs));
    // Shown only while the fields are read-only (see update), to say who may change them.
    m_caption = new VelmoraLabel(u"Only the owner and the commercial role change this."_qs, {VelmoraTextRole::caption});
    layout->addWidget(m_caption);
    m_fields.push_back(addField(layout, u"Licensor"_qs, &ProfileDraft::licensor, {}, {}));
    m_fields.push_back(addField(layout, u"Contract reference"_qs, &ProfileDraft::contract, {}, {}));
    m_fields.push_back(
        addField(layout, u"Starts"_qs, &ProfileDraft::start, u"start"_qs, {.placeholder = u"YYYY-MM-DD"_qs}));
    m_fields.push_back(addField(layout, u"Ends"_qs, &ProfileDraft::end, u"end"_qs, {.placeholder = u"YYYY-MM-DD"_qs}));
    // Not a DraftField: its options, value and callback are set in update().
    m_fee = new VelmoraSelect<int>();
    m_fee->setObjectName(u"f-fee"_qs);
    layout->addWidget(new VelmoraFormRow({.label = u"Fee model"_qs}, m_fee));
    m_fields.push_back(addField(layout, u"Amount (\u20b1)"_qs, &ProfileDraft::amount, u"amount"_qs,
                                {.placeholder = u"0.00"_qs, .textAlign = Qt::AlignRight}, {}, u"f-amount"_qs));
}

void ContentCostSection::update(ProfileDraft& draft, bool editable, const DraftProblems& problems)
{
    // The caption appears exactly when the section is not editable.
    m_caption->setVisible(!editable);
    for (const DraftField& bound : m_fields)
        bound.update(draft, editable, problems);
    VelmoraSelect<int>::Config fee{
        .options = {{cv1::FEE_MODEL_PER_SUBSCRIBER, u"Per subscriber"_qs},
                    {cv1::FEE_MODEL_MINIMUM_GUARANTEE, u"Minimum guarantee"_qs},
                    {cv1::FEE_MODEL_FLAT, u"Flat"_qs}},
        .value = draft.fee(),
        .placeholder = u"Not set"_qs,
    };
    // Without the right, the select gets no onChanged, so no choice can reach the draft.
    if (editable) {
        // The callback outlives this call; the QPointer makes it do nothing if the draft is
        // deleted before a choice is made.
        QPointer<ProfileDraft> target(&draft);
        fee.onChanged = [target](const int& value) {
            if (target)
                target->set({.fee = value});
        };
    }
    m_fee->configure(std::move(fee));
}

TerritoryRightsSection::TerritoryRightsSection(QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* layout = column(this);
    layout->addWidget(new FormHeading(u"Territory"_qs));
    // Multi-line fields grow from two to four lines; include and exclude both report problems
    // under their own keys.
    m_fields.push_back(addField(layout, u"Include"_qs, &ProfileDraft::include, u"include"_qs,
                                {.maxLines = 4, .minLines = 2},
                                u"PSGC codes (9 or 10 digits), one per line. Empty means everywhere."_qs,
                                u"f-include"_qs));
    m_fields.push_back(addField(layout, u"Exclude"_qs, &ProfileDraft::exclude, u"exclude"_qs,
                                {.maxLines = 4, .minLines = 2}, {}, u"f-exclude"_qs));
    layout->addWidget(new FormHeading(u"Rights"_qs));
    m_dvr = addSwitch(layout, u"DVR"_qs);
    m_startOver = addSwitch(layout, u"Start over"_qs);
    m_catchUp = addSwitch(layout, u"Catch-up"_qs);
}

void TerritoryRightsSection::update(ProfileDraft& draft, bool editable, const DraftProblems& problems)
{
    for (const DraftField& bound : m_fields)
        bound.update(draft, editable, problems);
    QPointer<ProfileDraft> target(&draft);
    // One configuration per switch. The change function turns the new on/off state into a
    // ChoiceChange with only that switch's field set, so turning DVR on sends {.dvr = true}.
    const auto configure = [&](VelmoraSwitch* toggle, bool value, auto change) {
        VelmoraSwitch::Config config{.value = value};
        if (editable)
            config.onChanged = [target, change](bool on) {
                if (target)
                    target->set(change(on));
            };
        toggle->configure(std::move(config));
    };
    configure(m_dvr, draft.dvr(), [](bool on) { return ChoiceChange{.dvr = on}; });
    configure(m_startOver, draft.startOver(), [](bool on) { return ChoiceChange{.startOver = on}; });
    configure(m_catchUp, draft.catchUp(), [](bool on) { return ChoiceChange{.catchUp = on}; });
}

TechnicalSection::TechnicalSection(QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* layout = column(this);
    layout->addWidget(new FormHeading(u"Technical (read only)"_qs));
    // Eight rows in fixed order. update() fills their values by the same index, so this label list
    // and the value list there must stay aligned.
    for (const char* label : {"Id", "Kind", "Definition", "Source group", "Encoder", "Row / TSI", "Bundle", "Updated"}) {
        m_rows.push_back(new FactRow(QString::fromUtf8(label), QString()));
        layout->addWidget(m_rows.back());
    }
}

namespace {

QString definitionText(int definition)
{
    switch (definition) {
    case cv1::SOURCE_DEFINITION_HD:
        return u"HD"_qs;
    case cv1::SOURCE_DEFINITION_SD:
        return u"SD"_qs;
    default:
        return {};
    }
}

} // namespace

void TechnicalSection::update(const cv1::Channel& channel, const std::optional<QString>& bundleLabel)
{
    const cv1::ChannelTechnical& technical = channel.technical();
    // A channel with no bundle id shows None. Otherwise the store's label is used, or the raw id
    // when no label is known, followed by the LCN; a bundle labelled Basic with LCN 12 reads
    // "Basic  ·  LCN 12".
    QString bundle = u"None"_qs;
    if (!channel.bundle_id().empty())
        bundle = bundleLabel.value_or(QString::fromStdString(channel.bundle_id())) + u"  \u00b7  LCN "_qs
                 + QString::number(channel.lcn());
    const QStringList values{
        QString::fromStdString(channel.id()),
        QString::fromStdString(technical.kind()),
        definitionText(technical.definition()),
        QString::fromStdString(technical.source_group()),
        QString::fromStdString(technical.encoder_host()),
        QString::number(technical.row_index()) + u" / "_qs + QString::number(technical.tsi()),
        bundle,
        channel.has_updated_at() ? formatTime(channel.updated_at()) : QString(),
    };
    // Keeps each row's label and replaces only its value. The values list has one entry per row
    // made in the constructor.
    for (int i = 0; i < int(m_rows.size()); ++i)
        m_rows[i]->configure(m_rows[i]->config().label, values[i]);
}

// Reads back the text each row's value label currently shows, in row order.
QStringList TechnicalSection::values() const
{
    QStringList shown;
    for (FactRow* row : m_rows)
        shown.append(row->valueText()->text());
    return shown;
}

} // namespace quillane
