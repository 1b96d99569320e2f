#pragma once
// The updater's overlay around the console's content: the update card in
// the bottom right corner and, while an update is mandatory, the blocking
// screen, which also keeps pointer input and keyboard focus away from the
// console underneath. The native menu bar lies outside and stays usable.

#include "update/Updater.h"

#include <QPointer>
#include <QWidget>

namespace quillane {

class UpdateBlockingScreen;
class UpdateCard;

class UpdateHost final : public QWidget {
    Q_OBJECT
public:
    // The card's distance from the right and bottom edges.
    static constexpr int cardMargin = 16;

    // Wraps `child` (taking it over). Without an updater the child is shown
    // unchanged and nothing else.
    explicit UpdateHost(QWidget* child, QWidget* parent = nullptr, Updater* updater = Updater::installed());

    QWidget* child() const { return m_child; }

    // Pushes the updater's current state into the layers.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeLayers();
    // Makes `layer` if it is not there yet; fills it when it is `shown`.
    template <typename Layer>
    void presentLayer(Layer*& layer, bool shown, Updater& updater);
    void blockConsole(bool blocked);

    QPointer<QWidget> m_child;
    QPointer<Updater> m_updater;
    UpdateCard* m_card = nullptr;
    UpdateBlockingScreen* m_screen = nullptr;
};

} // namespace quillane
