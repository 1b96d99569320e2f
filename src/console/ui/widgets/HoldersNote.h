#pragma once
// The note of how many subscriber devices hold a package, or hold the
// packages that include a bundle.
//
// Once it has been shown (after that frame) the note asks the catalogue
// store for fresh device counts, and it follows the store from then on:
//
//   no package described           -> nothing (zero size), even while counting
//   no counts yet                  -> "Counting devices…"          holders-loading
//   counts unknown (or load failed)-> "Device counts unavailable"  holders-unknown
//   otherwise, one line a package  -> "3 devices hold this package (2 active, …)"  holders-<id>

#include "kit/Children.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quillane {

class CatalogStore;
class VelmoraLabel;

class HoldersNote : public QWidget {
    Q_OBJECT
public:
    // Set one of the two: a package, or the bundle whose packages to count.
    struct Config {
        std::optional<QString> packageId{};
        std::optional<QString> bundleId{};
    };

    // `store` may go away before the note; the note then shows nothing.
    HoldersNote(CatalogStore* store, Config config, QWidget* parent = nullptr);

    void configure(const Config& config);
    const Config& config() const { return m_config; }

    // The lines shown, for tests: the identifier and the text of each.
    QList<std::pair<QString, QString>> shownLines() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QStringList describedPackages() const;
    void refresh();
    VelmoraLabel* line(const QString& key);

    QPointer<CatalogStore> m_store;
    Config m_config;
    QVBoxLayout* m_column;
    VelmoraKeyedWidgets<VelmoraLabel> m_lines;
    QList<QPointer<QWidget>> m_shown;
    bool m_asked = false;
};

// The text of one package's line; exposed for its table test.
QString holdersLine(const QString& packageId, qint64 active, qint64 suspended, qint64 dormant,
                    bool forBundle);

} // namespace quillane
