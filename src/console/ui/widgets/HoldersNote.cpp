/*
 * Builds the device-count lines and keeps a column of labels in step with the catalogue store. The
 * constructor, configure and every changed signal of the store all call refresh. refresh finds the
 * packages to describe, picks one state from the store's usage, syncs keyed labels to those keys,
 * then swaps the column's children for them. showEvent asks the store to load usage after the
 * first frame, with m_asked passed along; the counts come back through the changed signal, which
 * calls refresh again.
 */
#include "console/ui/widgets/HoldersNote.h"

#include "console/state/CatalogStore.h"
#include "console/ui/widgets/FirstFrame.h"
#include "console/ui/widgets/Format.h"
#include "core/Async.h"
#include "kit/Text.h"
#include "kit/Tokens.h"

#include <QVBoxLayout>

namespace quillane {

namespace {

const QString loadingKey = QStringLiteral("holders-loading");
const QString unknownKey = QStringLiteral("holders-unknown");

// The sum of three counts from the server, which may be anywhere in the
// 64-bit range: added in 128 bits so that nothing wraps.
QString total(qint64 a, qint64 b, qint64 c)
{
    // Each count is widened to 128 bits before adding, so even three qint64 maximums fit without
    // wrapping; a sum that fits 64 bits goes through the usual formatCount.
    __int128 sum = __int128(a) + b + c;
    if (sum >= std::numeric_limits<qint64>::min() && sum <= std::numeric_limits<qint64>::max())
        return formatCount(qint64(sum));
    // Negating the 128-bit sum cannot overflow, since its size is at most three times 2^63.
    const bool negative = sum < 0;
    unsigned __int128 magnitude = negative ? (unsigned __int128)(-sum) : (unsigned __int128)sum;
    QString digits;
    // Digits are built by hand, last digit first, because QString::number takes no 128-bit value;
    // a zero sum never reaches here, as it fits 64 bits.
    while (magnitude > 0) {
        digits.prepend(QLatin1Char(char('0' + int(magnitude % 10))));
        magnitude /= 10;
    }
    return groupDigits(negative ? QLatin1Char('-') + digits : digits);
}

} // namespace

QString holdersLine(const QString& packageId, qint64 active, qint64 suspended, qint64 dormant, bool forBundle)
{
    const QString n = total(active, suspended, dormant);
    // Singular only when the written total is exactly "1"; "0" and every larger total take the
    // plural.
    const QString holds = n == QLatin1String("1") ? QStringLiteral("device holds") : QStringLiteral("devices hold");
    // The bundle form names the package instead of the three-way breakdown.
    if (forBundle)
        return n + QLatin1Char(' ') + holds + QStringLiteral(" package ") + packageId
            + QStringLiteral(", which includes this bundle");
    return n + QLatin1Char(' ') + holds + QStringLiteral(" this package (") + formatCount(active)
        + QStringLiteral(" active, ") + formatCount(suspended) + QStringLiteral(" suspended, ")
        + formatCount(dormant) + QStringLiteral(" dormant)");
}

HoldersNote::HoldersNote(CatalogStore* store, Config config, QWidget* parent)
    : QWidget(parent), m_store(store), m_config(std::move(config)), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(tokens::screen::listGap);
    // A null store is never connected; m_store is a QPointer, so a store deleted later reads as
    // null and the note shows nothing.
    if (store)
        connect(store, &Observable::changed, this, &HoldersNote::refresh);
    refresh();
}

void HoldersNote::configure(const Config& config)
{
    m_config = config;
    refresh();
}

void HoldersNote::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Fresh counts for every new note, asked once it has been drawn.
    startAfterFirstFrame(this, m_asked, [this] {
        if (m_store)
            detach(m_store->loadUsage());
    });
}

QStringList HoldersNote::describedPackages() const
{
    // A package id wins when both ids are set.
    if (m_config.packageId)
        return {*m_config.packageId};
    QStringList ids;
    if (!m_store || !m_config.bundleId)
        return ids;
    const std::string bundle = m_config.bundleId->toStdString();
    for (const cv1::PackageTemplate& package : *m_store->packages()) {
        for (const std::string& id : package.bundle_ids()) {
            // The break keeps a package from being listed twice when it names the bundle more than
            // once.
            if (id == bundle) {
                ids.append(qs(package.id()));
                break;
            }
        }
    }
    return ids;
}

VelmoraLabel* HoldersNote::line(const QString& key)
{
    auto* label = new VelmoraLabel(QString(), {VelmoraTextRole::secondary}, this);
    label->setObjectName(key);
    label->setWordWrap(true);
    return label;
}

void HoldersNote::refresh()
{
    const QStringList packages = describedPackages();
    QStringList keys;
    QStringList texts;
    // Empty keys make sync return no labels, so the column is emptied.
    if (packages.isEmpty() || !m_store) {
        // Nothing to describe: the note takes no room at all.
    } else if (!m_store->usage()) {
        keys << loadingKey;
        texts << QStringLiteral("Counting devices…");
    } else if (!m_store->usage()->usage_known()) {
        keys << unknownKey;
        texts << QStringLiteral("Device counts unavailable");
    } else {
        const bool forBundle = !m_config.packageId.has_value();
        for (const QString& id : packages) {
            // A package with no holders entry is shown as zero active, suspended and dormant.
            const cv1::PackageHolders holders = m_store->holdersOf(id).value_or(cv1::PackageHolders());
            keys << QStringLiteral("holders-") + id;
            texts << holdersLine(id, holders.active(), holders.suspended(), holders.dormant(), forBundle);
        }
    }
    // line is the factory sync calls for a key; the object name it sets is the identifier
    // shownLines reports.
    const QList<VelmoraLabel*> labels = m_lines.sync(keys, [this](const QString& key) { return line(key); });
    QList<QWidget*> widgets;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // keys and texts are always appended in pairs, so each label gets the text at its own
        // index.
        labels[i]->setText(texts.value(i));
        widgets.append(labels[i]);
    }
    kitchildren::replace(m_column, m_shown, widgets);
}

QList<std::pair<QString, QString>> HoldersNote::shownLines() const
{
    QList<std::pair<QString, QString>> lines;
    // Entries whose widget is gone, or is not a label, are skipped.
    for (const QPointer<QWidget>& w : m_shown) {
        if (auto* label = qobject_cast<VelmoraLabel*>(w.data()))
            lines.append({label->objectName(), label->text()});
    }
    return lines;
}

} // namespace quillane
