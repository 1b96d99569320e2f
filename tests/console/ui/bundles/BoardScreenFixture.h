#pragma once
// The bundles screen in a shown window on a fake console, driven through
// the window's own event handling: clicks and right clicks at a card's
// rectangle, drags as synthetic drag events with payloads from the board's
// own helper, keys through the focus.
//
// Cards are found through their column's rectangles by channel id, never
// as widgets, so the tests hold however a column draws its cards.

#include "BundleUiFixture.h"

#include "console/ui/bundles/BoardColumn.h"
#include "console/ui/bundles/BundlesScreen.h"
#include "kit/DropSlot.h"

#include <QVBoxLayout>

#include <optional>

namespace quillane::test {

class BundlesScreenTest : public BundleUiTest {
protected:
    using Codec = VelmoraDragCodec<QStringList>;

    void SetUp() override
    {
        BundleUiTest::SetUp();
        new QVBoxLayout(context());
        context()->layout()->setContentsMargins(0, 0, 0, 0);
    }

    // News holds a, b, c at 100 to 102 and z without a number; films holds
    // f; x and y have no bundle.
    void loadBoard()
    {
        load({channelAt("a", 100, "news", 1, "Alpha"), channelAt("b", 101, "news", 2, "Beta"),
              channelAt("c", 102, "news", 3, "Gamma"), channelAt("z", 0, "news", 4, "Zero"),
              channelAt("f", 300, "films", 1, "Film"), channelAt("x", 0, "", 1, "Ex"),
              channelAt("y", 7, "", 1, "Why")},
             {bundleOf("films", "Films", 300, 399), bundleOf("news", "News", 100, 199),
              bundleOf("sport", "Sport", 500, 0)});
    }

    BundlesScreen* open(bool canEdit = true, Navigation* navigation = nullptr)
    {
        const Permissions rights = canEdit ? Permissions{cv1::ROLE_CATALOGUE} : Permissions{cv1::ROLE_COMMERCIAL};
        screen = new BundlesScreen(&store, RightsSource::fixed(rights), navigation, nullptr);
        context()->layout()->addWidget(screen);
        screen->setJumpDuration(0);
        pumpEvents();
        return screen;
    }

    // Where `local` of the card `id` lies in the window.
    QPoint onCard(const QString& id, QPointF local) const
    {
        BoardColumn* col = screen->columnOfCard(id);
        EXPECT_TRUE(col) << "no card " << id.toStdString();
        if (!col)
            return {};
        return inWindow(col, col->cardRect(id).topLeft() + local);
    }

    QPoint cardCentre(const QString& id) const
    {
        const QRect rect = cardRect(id);
        return onCard(id, QPointF(rect.width() / 2.0, rect.height() / 2.0));
    }

    // The card's rectangle in its column's coordinates; empty when no
    // column shows it.
    QRect cardRect(const QString& id) const
    {
        BoardColumn* col = screen->columnOfCard(id);
        return col ? col->cardRect(id) : QRect();
    }

    QPoint inWindow(QWidget* widget, QPointF local) const
    {
        return widget->mapTo(window.window.get(), local.toPoint());
    }

    bool drag(QWidget* target, QPointF local, const QStringList& ids, bool dropIt = true)
    {
        return dragAt(inWindow(target, local), ids, dropIt);
    }

    bool dragOnCard(const QString& id, QPointF local, const QStringList& ids, bool dropIt = true)
    {
        return dragAt(onCard(id, local), ids, dropIt);
    }

    // The insertion line that shows now, and its column; none when no
    // column shows one.
    std::optional<BoardColumn::Insertion> shownLine(QPointer<BoardColumn>* column = nullptr) const
    {
        for (BoardColumn* col : screen->findChildren<BoardColumn*>()) {
            if (const auto shown = col->insertion()) {
                if (column)
                    *column = col;
                return shown;
            }
        }
        return std::nullopt;
    }

    // Enter, move and drop at `at` in the window, through the window.
    bool dragAt(QPoint at, const QStringList& ids, bool dropIt)
    {
        std::unique_ptr<QMimeData> mime(Codec::encode(ids));
        QWindow* handle = window.window->windowHandle();
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(handle, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
        lineColumn = nullptr;
        line = shownLine(&lineColumn);
        hovered = nullptr;
        for (BoardColumn* col : screen->findChildren<BoardColumn*>()) {
            if (col->dragHover())
                hovered = col;
        }
        if (!dropIt)
            return move.isAccepted();
        QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(handle, &drop);
        pumpEvents();
        return drop.isAccepted();
    }

    void altKey(Qt::Key key, bool repeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier | Qt::KeypadModifier, QString(), repeat);
        QApplication::sendEvent(window.window->windowHandle(), &press);
    }

    void tapCard(const QString& id, Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_FALSE(cardRect(id).isEmpty()) << id.toStdString();
        QTest::mouseClick(window.window->windowHandle(), Qt::LeftButton, modifiers, cardCentre(id));
    }

    // A secondary click as the pointer makes it: through the window, so
    // that Qt sends its context-menu request.
    void rightClick(QPoint at)
    {
        QTest::mouseClick(window.window->windowHandle(), Qt::RightButton, {}, at);
        pumpEvents();
    }

    // Starts (true) or ends a drag of the card as the card reports its own.
    // Offscreen, QDrag::exec returns at once; the test holds the drag open
    // in between, where a desktop runs the drag's own event loop.
    void holdDrag(const QString& id, bool dragging)
    {
        const auto report = dragReport(id);
        ASSERT_TRUE(report) << id.toStdString();
        report(dragging);
    }

    // What the card calls when a drag of it starts (true) and ends: a copy,
    // as the card keeps it across the drag.
    std::function<void(bool)> dragReport(const QString& id) const
    {
        BoardColumn* col = screen->columnOfCard(id);
        return col ? col->config().onDragging : nullptr;
    }

    QPointer<BundlesScreen> screen;
    std::optional<BoardColumn::Insertion> line; // after the last drag's move
    QPointer<BoardColumn> lineColumn;
    QPointer<BoardColumn> hovered;
};

// A board wider than the window: 40 bundles, so that columns are made as
// they come into view.
class BoardInViewTest : public BundlesScreenTest {
protected:
    // 40 bundles of two channels, by start b00 (100-199) to b39.
    void loadManyBundles(const char* extraInFirst = nullptr)
    {
        std::vector<cv1::Channel> channels;
        std::vector<cv1::Bundle> bundles;
        for (int k = 0; k < 40; ++k) {
            const std::string id = QString::asprintf("b%02d", k).toStdString();
            bundles.push_back(bundleOf(id.c_str(), id.c_str(), 100 * (k + 1), 100 * (k + 1) + 99));
            for (int i = 0; i < 2; ++i) {
                const std::string channel = id + "-" + std::to_string(i);
                channels.push_back(channelAt(channel.c_str(), 100 * (k + 1) + i, id.c_str()));
            }
        }
        if (extraInFirst)
            channels.push_back(channelAt(extraInFirst, 150, "b00"));
        load(channels, bundles);
    }

    QString capacity(const QString& bundleId) const
    {
        auto* label = screen->findChild<VelmoraLabel*>("range-capacity-" + bundleId);
        return label ? label->text() : QString();
    }
};

} // namespace quillane::test
