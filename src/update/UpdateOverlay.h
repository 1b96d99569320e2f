#pragma once
// The two layers the updater draws over the console: the card in the bottom
// right corner and the full-window blocking screen. Both are persistent
// widgets into which the host pushes the updater's state on every change.

#include "update/UpdatePalette.h"
#include "update/Updater.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <optional>

namespace quillane {

class UpdateButton;

// The progress line for a phase: "" when idle, "Downloading… 42%" and so on.
QString updateProgressText(UpdatePhase phase, std::optional<double> progress);

// Whether the card offers the release (need optional, "Later" not chosen,
// a release offered).
bool updateOfferShown(const Updater& updater);

// Whether the card is shown at all.
bool updateCardShown(const Updater& updater);

// Release notes in a scrolling area no taller than `maxHeight`.
class UpdateNotes final : public QScrollArea {
    Q_OBJECT
public:
    UpdateNotes(int maxHeight, QWidget* parent = nullptr);
    // Shows `text` at `width`, as tall as it needs up to the maximum.
    void present(const QString& text, int width, const UpdatePalette& palette);
    QLabel* label() const { return m_label; }

private:
    int m_maxHeight;
    QLabel* m_label;
};

// The card, 380 wide, 16 from the right and bottom edges of the window:
//   ┌──────────────────────────── 380 ────────────────────────────┐
//   │ 14                                                          │ fill cardFill,
//   │    title · 6 · notes (at most 110) · 8 · location           │ 1 px lineColor,
//   │    or the information;  then 8 · error                      │ radius 10, shadow
//   │    10 · [Later] 8 [Update now]  or  [OK]  or the progress   │ 20 % black,
//   │                                                          14 │ 4 down, blur 16
//   └─────────────────────────────────────────────────────────────┘
class UpdateCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 380;
    static constexpr int padding = 14;
    static constexpr int radius = 10;

    explicit UpdateCard(QWidget* parent = nullptr);
    void present(Updater& updater, const UpdatePalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UpdatePalette m_palette = UpdatePalette::light();
    QLabel* m_title;
    UpdateNotes* m_notes;
    QLabel* m_location;
    QLabel* m_info;
    QLabel* m_error;
    QWidget* m_buttons;
    UpdateButton* m_later;
    UpdateButton* m_updateNow;
    UpdateButton* m_ok;
    QLabel* m_progress;
};

// The full-window screen while an update is mandatory: a column 460 wide,
// centred, on screenFill.
class UpdateBlockingScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 460;

    explicit UpdateBlockingScreen(QWidget* parent = nullptr);
    void present(Updater& updater, const UpdatePalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UpdatePalette m_palette = UpdatePalette::light();
    QLabel* m_heading;
    QLabel* m_cannotBeUsed;
    QLabel* m_reason;
    QLabel* m_releaseHeading;
    UpdateNotes* m_notes;
    QLabel* m_status;
    QLabel* m_location;
    QLabel* m_error;
    QWidget* m_buttons;
    UpdateButton* m_updateNow;
    UpdateButton* m_retry;
    UpdateButton* m_quit;
    QLabel* m_progress;
};

} // namespace quillane
