#pragma once
// What assistive tools see of a widget that paints a list of items itself
// (no widget per item): the widget is a list, and each painted item a list
// item with no object of its own. The list makes an item's interface when
// it is first asked for, keeps it by the item's key for the list's life, so
// that the same item is the same interface each time, and deletes them
// with itself.

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace quillane {

// One painted item of `owner`. Subclasses tell whether it still shows, its
// texts, rectangle and state.
class PaintedItemAccessible : public QAccessibleInterface {
public:
    explicit PaintedItemAccessible(QWidget* owner) : m_owner(owner) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_owner ? m_owner->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_owner); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    // `local`, a rectangle of the owner, on the screen.
    QRect onScreen(const QRect& local) const
    {
        return m_owner ? QRect(m_owner->mapToGlobal(local.topLeft()), local.size()) : QRect();
    }

private:
    QPointer<QWidget> m_owner;
};

// The list; `Key` names an item whatever its place (a row's index, a
// card's id).
template <typename Key>
class PaintedListAccessible : public QAccessibleWidget {
public:
    explicit PaintedListAccessible(QWidget* list) : QAccessibleWidget(list, QAccessible::List) {}

    ~PaintedListAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        const Key key = keyAt(index);
        if (const auto known = m_items.constFind(key); known != m_items.cend())
            return QAccessible::accessibleInterface(*known);
        QAccessibleInterface* item = makeItem(key);
        m_items.insert(key, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return indexOfKey(it.key());
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        return child(itemAt(widget()->mapFromGlobal(QPoint(x, y))));
    }

    QAccessibleInterface* focusChild() const override { return child(focusedIndex()); }

protected:
    // The item's key at `index` (0 to childCount() - 1), and back: -1 for
    // an item that no longer shows.
    virtual Key keyAt(int index) const = 0;
    virtual int indexOfKey(const Key& key) const = 0;
    virtual QAccessibleInterface* makeItem(const Key& key) const = 0;
    // The item at `pos` of the widget, or -1.
    virtual int itemAt(QPoint pos) const = 0;
    // The item that holds the keyboard focus, or -1.
    virtual int focusedIndex() const = 0;

private:
    mutable QHash<Key, QAccessible::Id> m_items;
};

// Registers with Qt's accessibility, once per process, that a `Widget` is
// seen through a `List` made for it.
template <class Widget, class List>
void installPaintedListAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            if (className == QLatin1String(Widget::staticMetaObject.className()) && object->isWidgetType())
                return new List(static_cast<Widget*>(object));
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace quillane
