#include "console/ui/channels/MultiSummary.h"

#include "console/ui/widgets/ClampedLabel.h"
#include "console/ui/widgets/Format.h"
#include "console/ui/widgets/Rights.h"
#include "console/ui/widgets/ServerText.h"
#include "kit/ButtonFlow.h"
#include "kit/Scaffold.h"
#include "kit/ScrollArea.h"
#include "kit/Text.h"
#include "kit/Tokens.h"
#include "wire/Text.h"

#include <QVBoxLayout>

namespace quillane {

namespace {

// The lines of names the summary of several channels shows at most.
constexpr int summaryNameLines = 8;

// The names (or ids) of `channels`, each isolated, joined with ", ": what
// the summary's names line holds. The line never shows more than its first
// characters, at any width; the names past those are left out, and not
// read, and a "…" stands for them.
QString summaryNames(const std::vector<ChannelRow>& channels)
{
    const qsizetype shown = ClampedLabel::mostShown(summaryNameLines);
    const QString separator = QStringLiteral(", ");
    QString names;
    for (size_t i = 0; i < channels.size(); ++i) {
        if (i > 0)
            names += separator;
        if (names.size() > shown) {
            names += QChar(0x2026);
            break;
        }
        names += isolatedNameOr(channels[i]->profile().display_name(), channels[i]->id());
    }
    return names;
}

} // namespace

MultiSummary::MultiSummary(QWidget* host, CatalogStore* store, SessionController* session,
                           std::function<void(std::optional<cv1::Bundle>)> assign)
    : QObject(host), m_host(host), m_store(store), m_session(session), m_assign(std::move(assign))
{
}

MultiSummary::Content MultiSummary::content(const std::vector<ChannelRow>& channels, quint64 selectionRevision) const
{
    Content content;
    content.names = summaryNames(channels);
    content.count = channels.size();
    if (m_store) {
        for (const cv1::Bundle& bundle : *m_store->bundles())
            content.bundles.emplace_back(bundle.id(), bundle.label());
    }
    content.canEdit = rightsOf(m_session).editCatalogue();
    if (m_store)
        content.lists = {m_store->channelsRevision(), m_store->bundlesRevision()};
    content.selection = selectionRevision;
    return content;
}

bool MultiSummary::shows(const std::vector<ChannelRow>& channels, quint64 selectionRevision) const
{
    if (!m_shown || !m_store || m_shown->canEdit != rightsOf(m_session).editCatalogue() ||
        m_shown->count != channels.size() || m_shown->bundles.size() != m_store->bundles()->size())
        return false;
    // The same lists and selection give the same summary: a keystroke
    // reads none of thousands of messages.
    if (m_shown->lists == std::pair(m_store->channelsRevision(), m_store->bundlesRevision()) &&
        m_shown->selection == selectionRevision)
        return true;
    if (summaryNames(channels) != m_shown->names)
        return false;
    const std::vector<cv1::Bundle>& bundles = *m_store->bundles();
    for (size_t i = 0; i < bundles.size(); ++i) {
        const auto& [id, label] = m_shown->bundles[i];
        if (bundles[i].id() != id || bundles[i].label() != label)
            return false;
    }
    return true;
}

QWidget* MultiSummary::make(const std::vector<ChannelRow>& channels, quint64 selectionRevision)
{
    parkBundleButtons();
    m_shown = content(channels, selectionRevision);
    return makePane(*m_shown);
}

void MultiSummary::leave()
{
    m_shown.reset();
    parkBundleButtons();
}

QWidget* MultiSummary::makePane(const Content& content)
{
    // Made inside the window: the bundle buttons then move from the last
    // summary within it. Moving a widget out of a window walks every widget
    // the window holds.
    auto* summary = new VelmoraScaffold(m_host);
    summary->setObjectName(QStringLiteral("channel-summary"));
    summary->setNavBar(new VelmoraNavBar({.title = formatCount(content.count) + " channels selected"}));
    // Hundreds of bundles scroll.
    auto* scroll = new VelmoraScrollArea;
    summary->setBody(scroll);
    auto* body = new QWidget(summary);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(tokens::screen::pane);
    column->setSpacing(tokens::screen::blockGap);
    // Thousands of names would fill the pane many times over: the label
    // shows the lines that fit and lays out no more than those.
    auto* namesLabel = new ClampedLabel(summaryNameLines, {VelmoraTextRole::secondary});
    namesLabel->setText(content.names);
    namesLabel->setObjectName(QStringLiteral("summary-names"));
    column->addWidget(namesLabel);
    if (content.canEdit) {
        auto* putLine = new VelmoraLabel(QStringLiteral("Put them in a bundle (each gets the next free LCN of its range)"),
                                         {VelmoraTextRole::body, std::nullopt, 600});
        putLine->setWordWrap(true);
        column->addWidget(putLine);
        VelmoraButtonFlow* buttons = bundleButtons(content.bundles);
        column->addWidget(buttons);
        buttons->show();
    } else {
        column->addWidget(new VelmoraLabel(QStringLiteral("Your role cannot change bundles.")));
    }
    column->addStretch(1);
    scroll->setContent(body);
    return summary;
}

VelmoraButtonFlow* MultiSummary::bundleButtons(const std::vector<std::pair<std::string, std::string>>& bundles)
{
    if (!m_bundleButtons) {
        m_bundleButtons = new VelmoraButtonFlow(m_host);
        m_bundleButtons->hide();
        m_bundleButtons->setObjectName(QStringLiteral("summary-bundles"));
        m_bundleButtons->setAccessibleName(QStringLiteral("Put them in a bundle"));
    } else if (m_bundleButtonsFor == bundles) {
        return m_bundleButtons;
    }
    m_bundleButtonsFor = bundles;
    QPointer<MultiSummary> self(this);
    // The buttons outlive one selection: each acts on the channels
    // selected when it is pressed, which the summary around it shows, and
    // resolves its bundle then.
    std::vector<VelmoraButtonFlow::Entry> entries;
    entries.reserve(bundles.size() + 1);
    for (const auto& [bundleId, label] : bundles) {
        const QString id = qs(bundleId);
        entries.push_back({.identifier = "summary-bundle-" + id,
                           .label = qs(label),
                           .icon = VelmoraGlyph::stack,
                           .kind = VelmoraButtonKind::secondary,
                           .onPressed = [self, id] {
                               if (!self || !self->m_store)
                                   return;
                               if (std::optional<cv1::Bundle> bundle = self->m_store->bundleById(id))
                                   self->m_assign(std::move(bundle));
                           }});
    }
    entries.push_back({.identifier = QStringLiteral("summary-remove"),
                       .label = QStringLiteral("Remove from bundle"),
                       .kind = VelmoraButtonKind::destructive,
                       .onPressed = [self] {
                           if (self)
                               self->m_assign(std::nullopt);
                       }});
    m_bundleButtons->setEntries(std::move(entries));
    return m_bundleButtons;
}

void MultiSummary::parkBundleButtons()
{
    // Out of the summary that goes, kept hidden for the next one.
    if (m_bundleButtons && m_bundleButtons->parentWidget() != m_host)
        m_bundleButtons->setParent(m_host);
}

} // namespace quillane
