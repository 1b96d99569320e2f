#pragma once
// The range row under a bundle column's header: the start and size of the
// bundle's range, a switch that moves the channels along, how many numbers
// are used, and a live preview of the range check. Return in either field
// moves the range on the server; Escape puts the fields back.
//
//   "Starts at" [start 64] "size" [size 64]
//   [switch] Move channels with the range
//   capacity (caption)
//   preview (caption, at most three lines)
//
// The board keeps one row per bundle id and configures it again with the
// bundle's current record; the row also follows the store it works on, so
// the preview and a changed range show without the board.

#include "console/ui/bundles/BundleSupport.h"
#include "console/ui/bundles/RangeRowLogic.h"
#include "kit/TextField.h"

#include "console/ui/widgets/FocusHold.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace quillane {

class ClampedLabel;
class VelmoraLabel;
class VelmoraSwitch;

class BundleRangeRow : public QWidget {
    Q_OBJECT
public:
    struct Config {
        cv1::Bundle bundle{};
        bool canEdit = false; // the user may edit the catalogue
    };

    BundleRangeRow(CatalogStore* store, Config config, QWidget* parent = nullptr);

    // A record with another start or end puts the fields back; any other
    // change keeps what is typed.
    void configure(Config config);
    const Config& config() const { return m_config; }

    // A row out of view (live false) evaluates nothing: what the store or
    // the board changes meanwhile is taken up when it comes back.
    void setLive(bool live);
    bool isLive() const { return m_live; }

    bool isBusy() const { return m_busy; }
    // What the preview shows now, for the board and for tests.
    const RangePreview& preview() const { return m_preview; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString id() const { return qs(m_config.bundle.id()); }
    bool sameAs(const Config& config) const;
    void revert();
    void rebuild();
    void storeChanged();
    void edited();
    void apply();
    QCoro::Task<> move(RangeEvaluation evaluation);
    RangeEvaluation evaluate() const;

    HeldStore m_store;
    Config m_config;
    FocusHold m_focusHold{this};
    TextController* m_start;
    TextController* m_size;
    bool m_move = true;
    bool m_busy = false;
    bool m_live = true;
    bool m_stale = false;                 // the store changed while out of view
    std::optional<Config> m_pendingConfig; // configured while out of view
    std::optional<QString> m_serverMessage;
    RangePreview m_preview;

    VelmoraTextField* m_startField;
    VelmoraTextField* m_sizeField;
    VelmoraSwitch* m_switch;
    VelmoraLabel* m_capacity;
    ClampedLabel* m_previewLabel;
};

} // namespace quillane
