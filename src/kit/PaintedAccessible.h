#pragma once
// What assistive tools see of a widget that paints its parts itself (no
// widget per part): each painted part is an interface with no object of its
// own, made when a tool first asks for it and kept by the part's key, so
// that the same part is the same interface each time; the widget's own
// interface deletes its parts' interfaces with itself.
//
// A painted widget is read only while it lives. It holds a
// `VelmoraPaintedLife` and ends it first thing in its destructor, before
// any of its members goes; an owner whose state the widget reads ends it
// first thing in its own destructor. From then on every interface of the
// widget is invalid and reads nothing, whatever Qt's accessibility cache
// asks while it tears them down (its debug output asks for names, states
// and rectangles).

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quillane {

// The text of a painted part that holds its identifier ("row-…",
// "ruler-block-…"): a painted part has no object to carry a name, and Qt
// 6.4 knows no accessible id.
inline constexpr QAccessible::Text velmoraIdentifierText = QAccessible::UserText;

class VelmoraPaintedLife {
public:
    // What an interface keeps of it.
    class Watch {
    public:
        bool alive() const { return m_alive && *m_alive; }

    private:
        friend class VelmoraPaintedLife;
        explicit Watch(std::shared_ptr<const bool> alive) : m_alive(std::move(alive)) {}
        std::shared_ptr<const bool> m_alive;
    };

    VelmoraPaintedLife() = default;
    VelmoraPaintedLife(const VelmoraPaintedLife&) = delete;
    VelmoraPaintedLife& operator=(const VelmoraPaintedLife&) = delete;
    ~VelmoraPaintedLife() { end(); }

    void end() { *m_alive = false; }
    Watch watch() const { return Watch(m_alive); }

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The interfaces of painted parts by key: made on first request, registered
// with Qt's cache, deleted with this (or when `prune` drops their key).
template <typename Key>
class VelmoraPaintedItems {
public:
    VelmoraPaintedItems() = default;
    VelmoraPaintedItems(const VelmoraPaintedItems&) = delete;
    VelmoraPaintedItems& operator=(const VelmoraPaintedItems&) = delete;
    ~VelmoraPaintedItems() { clear(); }

    // The interface of `key`, made by `make` the first time.
    QAccessibleInterface* get(const Key& key, const std::function<QAccessibleInterface*()>& make)
    {
        if (QAccessibleInterface* item = find(key))
            return item;
        QAccessibleInterface* item = make();
        m_ids.insert(key, QAccessible::registerAccessibleInterface(item));
        m_keys.insert(item, key);
        return item;
    }

    // The interface of `key` when one was made, else null.
    QAccessibleInterface* find(const Key& key) const
    {
        const auto known = m_ids.constFind(key);
        return known == m_ids.cend() ? nullptr : QAccessible::accessibleInterface(*known);
    }

    // The key of `item` when it is one of these.
    std::optional<Key> keyOf(const QAccessibleInterface* item) const
    {
        const auto it = m_keys.constFind(item);
        // An address may have been taken again by another interface.
        if (it == m_keys.cend() || find(*it) != item)
            return std::nullopt;
        return *it;
    }

    // Deletes the interfaces whose key `keep` refuses.
    void prune(const std::function<bool(const Key&)>& keep)
    {
        for (auto it = m_ids.begin(); it != m_ids.end();) {
            if (keep(it.key())) {
                ++it;
                continue;
            }
            const QAccessible::Id id = it.value();
            m_keys.remove(QAccessible::accessibleInterface(id));
            it = m_ids.erase(it);
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    void clear()
    {
        const QHash<Key, QAccessible::Id> ids = std::exchange(m_ids, {});
        m_keys.clear();
        for (const QAccessible::Id id : ids)
            QAccessible::deleteAccessibleInterface(id);
    }

    qsizetype size() const { return m_ids.size(); }

private:
    QHash<Key, QAccessible::Id> m_ids;
    QHash<const QAccessibleInterface*, Key> m_keys;
};

// The state of an interface that reads nothing any more.
inline QAccessible::State velmoraInvalidState()
{
    QAccessible::State s;
    s.invalid = true;
    return s;
}

// One painted part of `owner`. Subclasses tell whether it still shows, its
// texts, rectangle and state; this answers for them only while the owner
// lives, and as invalid afterwards.
class PaintedItemAccessible : public QAccessibleInterface {
public:
    PaintedItemAccessible(QWidget* owner, VelmoraPaintedLife::Watch life) : m_owner(owner), m_life(std::move(life)) {}

    bool isValid() const final { return readable() && itemValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const final { return readable() ? m_owner->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return readable() ? QAccessible::queryAccessibleInterface(m_owner) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const final { return isValid() ? itemText(t) : QString(); }
    QRect rect() const final { return isValid() ? itemRect() : QRect(); }
    QAccessible::State state() const final { return isValid() ? itemState() : velmoraInvalidState(); }

protected:
    // Asked only while the owner lives.
    virtual bool itemValid() const = 0;
    virtual QString itemText(QAccessible::Text t) const = 0;
    virtual QRect itemRect() const = 0;
    virtual QAccessible::State itemState() const = 0;

    // Whether the owner can still be read.
    bool readable() const { return m_owner && m_life.alive(); }
    QWidget* owner() const { return m_owner; }
    // `local`, a rectangle of the owner, on the screen.
    QRect onScreen(const QRect& local) const
    {
        return m_owner ? QRect(m_owner->mapToGlobal(local.topLeft()), local.size()) : QRect();
    }

private:
    QPointer<QWidget> m_owner;
    VelmoraPaintedLife::Watch m_life;
};

// A widget that paints a list; `Key` names an item whatever its place (a
// row's index, a card's id). Valid, and with children, only while the
// widget lives; invalid, it answers nothing of the widget.
template <typename Key>
class PaintedListAccessible : public QAccessibleWidget {
public:
    PaintedListAccessible(QWidget* list, VelmoraPaintedLife::Watch life, QAccessible::Role role = QAccessible::List)
        : QAccessibleWidget(list, role), m_life(std::move(life))
    {
    }

    bool isValid() const final { return m_life.alive() && QAccessibleWidget::isValid(); }
    int childCount() const final { return isValid() ? itemCount() : 0; }

    // Invalid, the list reads nothing of its widget: Qt's own answers read
    // the widget, which may be half-destroyed or gone.
    QWindow* window() const final { return isValid() ? QAccessibleWidget::window() : nullptr; }
    QAccessibleInterface* parent() const final { return isValid() ? QAccessibleWidget::parent() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const final
    {
        return isValid() ? QAccessibleWidget::relations(match)
                         : QList<QPair<QAccessibleInterface*, QAccessible::Relation>>();
    }
    QString text(QAccessible::Text t) const override { return isValid() ? QAccessibleWidget::text(t) : QString(); }
    QRect rect() const final { return isValid() ? QAccessibleWidget::rect() : QRect(); }
    QAccessible::State state() const final
    {
        if (!isValid())
            return velmoraInvalidState();
        QAccessible::State s = QAccessibleWidget::state();
        addState(s);
        return s;
    }
    QColor foregroundColor() const final { return isValid() ? QAccessibleWidget::foregroundColor() : QColor(); }
    QColor backgroundColor() const final { return isValid() ? QAccessibleWidget::backgroundColor() : QColor(); }
    QStringList actionNames() const final { return isValid() ? QAccessibleWidget::actionNames() : QStringList(); }
    void doAction(const QString& name) final
    {
        if (isValid())
            QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString& name) const final
    {
        return isValid() ? QAccessibleWidget::keyBindingsForAction(name) : QStringList();
    }

    QAccessibleInterface* child(int index) const final
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        const Key key = keyAt(index);
        return m_items.get(key, [&] { return makeItem(key); });
    }

    int indexOfChild(const QAccessibleInterface* child) const final
    {
        const std::optional<Key> key = isValid() ? m_items.keyOf(child) : std::nullopt;
        return key ? indexOfKey(*key) : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const final
    {
        return isValid() ? child(itemAt(widget()->mapFromGlobal(QPoint(x, y)))) : nullptr;
    }

    QAccessibleInterface* focusChild() const final { return isValid() ? child(focusedIndex()) : nullptr; }

protected:
    // Asked only while the widget lives. The number of items; the item's
    // key at `index` (0 to itemCount() - 1), and back: -1 for an item that
    // no longer shows.
    virtual int itemCount() const = 0;
    virtual Key keyAt(int index) const = 0;
    virtual int indexOfKey(const Key& key) const = 0;
    virtual QAccessibleInterface* makeItem(const Key& key) const = 0;
    // The item at `pos` of the widget, or -1.
    virtual int itemAt(QPoint pos) const = 0;
    // The item that holds the keyboard focus, or -1.
    virtual int focusedIndex() const = 0;
    // What the list adds to the widget's state (multiSelectable, say).
    virtual void addState(QAccessible::State&) const {}

    // Deletes the items whose key `keep` refuses.
    void forgetItems(const std::function<bool(const Key&)>& keep) const { m_items.prune(keep); }

private:
    VelmoraPaintedLife::Watch m_life;
    mutable VelmoraPaintedItems<Key> m_items;
};

// Registers with Qt's accessibility, once per process, that a `Widget` is
// seen through an `Interface` made for it.
template <class Widget, class Interface>
void installPaintedAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            if (className == QLatin1String(Widget::staticMetaObject.className()) && object->isWidgetType())
                return new Interface(static_cast<Widget*>(object));
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace quillane
