#pragma once
// Sheets: a small form on a modal page.
//
//   showVelmoraSheet<T>(context, builder) opens a page over the window
//   (black barrier at 40 %, 120 ms fade and grow) and shows the widget that
//   `builder` returns, centred. The builder gets a handle through which the
//   sheet's buttons close it, with or without a value. Escape closes it
//   without a value; a click on the barrier does nothing. The result (an
//   awaitable task, or a callback) completes once, after the page is gone.
//
//   The sheet keeps no link to the widget it was opened from: that widget
//   may be destroyed while the sheet is shown. A coroutine that awaits the
//   result checks its own QPointer afterwards, as after any wait.
//
//   VelmoraSheet, the panel (exactly `width` wide, at most the window
//   height minus 80; fill `bar`, 1 px `separator`, radius 12, shadow
//   55000000 10 px down, blur 30):
//   ┌────────────────────────────────────────────┐
//   │ 20 title (headline) / 2 / subtitle (secondary)  16 above, 8 below
//   │ 20 content, scrolling when too tall             4 above, 12 below
//   │ 20            [action] 8 [action] 8 [action] 20 4 above, 16 below
//   └────────────────────────────────────────────┘

#include "kit/Navigator.h"
#include "kit/Pending.h"
#include "kit/ScrollArea.h"
#include "kit/Text.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace quillane {

// The answer of a sheet or dialog that carries no value.
struct VelmoraDone {
    friend bool operator==(VelmoraDone, VelmoraDone) { return true; }
};

template <typename T>
class VelmoraSheetHandle {
public:
    VelmoraSheetHandle() = default;
    VelmoraSheetHandle(VelmoraRoute* route, std::shared_ptr<std::optional<T>> result)
        : m_route(route), m_result(std::move(result))
    {
    }

    // Closes the sheet without a value. Later calls do nothing.
    void close() const
    {
        if (m_route)
            m_route->close();
    }
    // Closes the sheet with `value`; only the first close counts.
    void close(T value) const
    {
        if (!m_route || m_route->isClosing())
            return;
        *m_result = std::move(value);
        m_route->close();
    }
    // Shown and not closing: a sheet's code touches its own state only then.
    bool isOpen() const { return m_route && !m_route->isClosing(); }
    VelmoraRoute* route() const { return m_route; }

private:
    QPointer<VelmoraRoute> m_route;
    std::shared_ptr<std::optional<T>> m_result;
};

template <typename T>
using VelmoraSheetBuilder = std::function<QWidget*(VelmoraSheetHandle<T>)>;

VelmoraRoute::Options velmoraSheetOptions();

// Opens a sheet; `done` gets its value (none after Escape) once the page
// is gone.
template <typename T>
void showVelmoraSheet(QWidget* context, VelmoraSheetBuilder<T> builder,
                      std::function<void(std::optional<T>)> done)
{
    auto result = std::make_shared<std::optional<T>>();
    VelmoraRoute* route = velmoraMakeRoute(context, velmoraSheetOptions(), [result, done = std::move(done)] {
        if (done)
            done(std::move(*result));
    });
    if (!route)
        return;
    QWidget* view = nullptr;
    try {
        view = builder ? builder(VelmoraSheetHandle<T>(route, result)) : nullptr;
    } catch (...) {
        route->close();
        throw;
    }
    if (!view) {
        route->close();
        return;
    }
    route->setView(view);
    velmoraPushRoute(route);
}

// The same, as a task that completes with the sheet's value.
template <typename T>
QCoro::Task<std::optional<T>> showVelmoraSheet(QWidget* context, VelmoraSheetBuilder<T> builder)
{
    auto pending = std::make_shared<kitdetail::Pending<T>>();
    showVelmoraSheet<T>(context, std::move(builder),
                        [pending](std::optional<T> value) { pending->complete(std::move(value)); });
    co_return co_await kitdetail::PendingAwaiter<T>(pending);
}

class VelmoraSheet : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString title{};
        QString subtitle{}; // empty: none
        int width = 440;
    };

    explicit VelmoraSheet(QWidget* parent = nullptr);
    explicit VelmoraSheet(Config config, QWidget* parent = nullptr);

    void configure(const Config& config);
    const Config& config() const { return m_config; }

    // The form; scrolls when it does not fit. Taken over; a replaced one is
    // deleted later.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // The buttons, right-aligned and 8 px apart. A `flexibleGap()` among
    // them takes the free width, so the ones before it sit at the left.
    // Taken over; buttons dropped from a later list are deleted later.
    void setActions(const QList<QWidget*>& actions);
    static QWidget* flexibleGap();

    QWidget* header() const { return m_header; }
    VelmoraScrollArea* scrollArea() const { return m_scroll; }
    QWidget* actionsRow() const { return m_actionsRow; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Config m_config;
    QWidget* m_header;
    VelmoraLabel* m_title;
    VelmoraLabel* m_subtitle;
    VelmoraScrollArea* m_scroll;
    QWidget* m_holder;
    QPointer<QWidget> m_content;
    QWidget* m_actionsRow;
    QHBoxLayout* m_actions;
    QList<QPointer<QWidget>> m_actionWidgets;
};

} // namespace quillane
