/*
 * Exposes the range ruler to assistive tools as a group whose children are made on demand: one per
 * block, one per overlapping pair of blocks, and a last one for the information line, each keyed
 * by a prefixed string. RulerInterface keeps a key-to-index hash that it rebuilds whenever the
 * ruler's layout revision changes, and it asks the base list to forget cached items whose keys are
 * gone. Each child reads the ruler live through its ids, so it answers from the current
 * configuration and layout rather than from a copy. The free functions at the end post Qt
 * accessibility events when the parts, the information text or the focused block change.
 */
#include "kit/RangeRulerAccessible.h"

#include "kit/PaintedAccessible.h"
#include "kit/RangeRuler.h"

namespace quillane::RangeRulerAccessible {

namespace {

const QString press = QAccessibleActionInterface::pressAction();
// The prefixes keep block and overlap keys apart from each other and from infoId, so one hash can
// index every child.
const QString blockPrefix = QStringLiteral("ruler-block-");
const QString overlapPrefix = QStringLiteral("ruler-overlap-");
const QString infoId = QStringLiteral("ruler-info");

// Searches the ruler's current configuration for the block with this id and returns -1 when none
// has it; BlockItem uses that to tell that its block has gone.
int blockIndex(const VelmoraRangeRuler* ruler, const QString& id)
{
    const QList<RangeRulerBlock>& blocks = ruler->config().blocks;
    for (int i = 0; i < int(blocks.size()); ++i) {
        if (blocks[i].id == id)
            return i;
    }
    return -1;
}

QString overlapId(const RangeRulerLayout::Overlap& overlap)
{
    // For blocks "a" and "b" this gives "ruler-overlap-a-b"; OverlapItem::itemText builds the same
    // string, so keys and identifiers agree.
    return overlapPrefix + overlap.first + QLatin1Char('-') + overlap.second;
}

// A part of the ruler: reads it only while it lives.
class RulerPart : public PaintedItemAccessible {
public:
    explicit RulerPart(VelmoraRangeRuler* ruler) : PaintedItemAccessible(ruler, ruler->accessibleLife().watch()), m_ruler(ruler)
    {
    }

protected:
    VelmoraRangeRuler* ruler() const { return m_ruler; }

private:
    VelmoraRangeRuler* m_ruler;
};

// A block, by its id: named by its label, described as the information
// line describes it, and jumped to by the press action, as by a click.
class BlockItem : public RulerPart, public QAccessibleActionInterface {
public:
    BlockItem(VelmoraRangeRuler* ruler, QString id) : RulerPart(ruler), m_id(std::move(id)) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the action interface is offered; any other type yields null.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        // No action is listed while the block is gone or while the configuration has no jump
        // callback.
        return isValid() && ruler()->config().onJump ? QStringList{press} : QStringList{};
    }

    void doAction(const QString& name) override
    {
        // Unknown action names and vanished blocks are ignored.
        if (name != press || !isValid())
            return;
        // A copy: jumping may configure the ruler again.
        if (const auto jump = ruler()->config().onJump)
            jump(m_id);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    // The item is valid only while the configuration still has a block with this id; itemText
    // looks up the same index.
    bool itemValid() const override { return blockIndex(ruler(), m_id) >= 0; }
    QRect itemRect() const override { return onScreen(ruler()->blockRect(m_id)); }

    QString itemText(QAccessible::Text t) const override
    {
        const int index = blockIndex(ruler(), m_id);
        switch (t) {
        case QAccessible::Name:
            return ruler()->config().blocks.at(index).label;
        case QAccessible::Description:
            // Passes the whole block list and the layout's extent, so open ends and overlaps read
            // the same as on the information line.
            return describeRangeRulerBlock(ruler()->config().blocks, index, ruler()->currentLayout().extent);
        case velmoraIdentifierText:
            return blockPrefix + m_id;
        default:
            return {};
        }
    }

    QAccessible::State itemState() const override
    {
        QAccessible::State s;
        // Hot tracked while the pointer is over this block; focusable follows the ruler's own
        // focus policy.
        s.hotTracked = ruler()->hoveredId() == m_id;
        s.focusable = ruler()->focusPolicy() != Qt::NoFocus;
        s.focused = ruler()->focusedId() == m_id;
        return s;
    }

private:
    QString m_id;
};

// Where two blocks overlap, by their ids: "News and Sport overlap:
// 90–100" (an overlap of two open ranges has no end).
class OverlapItem : public RulerPart {
public:
    OverlapItem(VelmoraRangeRuler* ruler, QString first, QString second)
        : RulerPart(ruler), m_first(std::move(first)), m_second(std::move(second))
    {
    }

protected:
    // The overlap counts as present only while the ruler gives a non-null rectangle for this pair.
    bool itemValid() const override { return !ruler()->overlapRect(m_first, m_second).isNull(); }
    QRect itemRect() const override { return onScreen(ruler()->overlapRect(m_first, m_second)); }
    QAccessible::State itemState() const override { return {}; }

    QString itemText(QAccessible::Text t) const override
    {
        // The identifier needs no block lookup, so it is answered even after either block has
        // gone.
        if (t == velmoraIdentifierText)
            return overlapPrefix + m_first + QLatin1Char('-') + m_second;
        const int a = blockIndex(ruler(), m_first);
        const int b = blockIndex(ruler(), m_second);
        if (t != QAccessible::Name || a < 0 || b < 0)
            return {};
        const RangeRulerBlock& x = ruler()->config().blocks.at(a);
        const RangeRulerBlock& y = ruler()->config().blocks.at(b);
        const qint64 lo = std::max(x.start, y.start);
        // An end of 0 is open, so the shared part ends at the other block's end. For 50–100 and
        // 90+ this gives lo 90 and hi 100, read as "90–100"; for 80+ and 90+, hi stays 0 and the
        // text is "90+".
        const qint64 hi = x.end == 0 ? y.end : y.end == 0 ? x.end : std::min(x.end, y.end);
        const QString numbers = hi == 0 ? QString::number(lo) + QLatin1Char('+')
                                        : QString::number(lo) + QChar(0x2013) + QString::number(hi);
        return x.label + QStringLiteral(" and ") + y.label + QStringLiteral(" overlap: ") + numbers;
    }

private:
    QString m_first;
    QString m_second;
};

// The information line, as text.
class InfoItem : public RulerPart {
public:
    using RulerPart::RulerPart;

    QAccessible::Role role() const override { return QAccessible::StaticText; }

protected:
    // The information line always exists, so this item is always valid.
    bool itemValid() const override { return true; }
    QRect itemRect() const override { return onScreen(ruler()->infoRect()); }

    QString itemText(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return ruler()->currentLayout().info;
        return t == velmoraIdentifierText ? infoId : QString();
    }

    QAccessible::State itemState() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }
};

// The ruler: its blocks, then its overlaps, then the information line,
// each by identifier.
class RulerInterface : public PaintedListAccessible<QString> {
public:
    explicit RulerInterface(VelmoraRangeRuler* ruler)
        : PaintedListAccessible(ruler, ruler->accessibleLife().watch(), QAccessible::Grouping)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const QString own = PaintedListAccessible::text(t);
        // Falls back to a fixed name only when the base gives none and the ruler is still valid.
        return t == QAccessible::Name && own.isEmpty() && isValid() ? QStringLiteral("Number plan") : own;
    }

protected:
    int itemCount() const override
    {
        // Syncing first keeps the index current before the base walks the items; the +1 is the
        // information line, always last.
        sync();
        return int(layout().blocks.size() + layout().overlaps.size()) + 1;
    }

    QString keyAt(int index) const override
    {
        // Keys follow layout order: blocks first, then overlaps, then the information line. With 3
        // blocks and 2 overlaps, index 4 is the second overlap and index 5 is the information
        // line.
        const qsizetype blocks = layout().blocks.size();
        if (index < blocks)
            return blockPrefix + layout().blocks.at(index).id;
        if (index - blocks < layout().overlaps.size())
            return overlapId(layout().overlaps.at(index - blocks));
        return infoId;
    }

    int indexOfKey(const QString& key) const override
    {
        sync();
        return m_index.value(key, -1);
    }

    QAccessibleInterface* makeItem(const QString& key) const override
    {
        // Picks the item type from the key's position, using the same three ranges as keyAt.
        const int index = indexOfKey(key);
        const qsizetype blocks = layout().blocks.size();
        if (index < blocks)
            return new BlockItem(ruler(), layout().blocks.at(index).id);
        if (index - blocks < layout().overlaps.size()) {
            const RangeRulerLayout::Overlap& o = layout().overlaps.at(index - blocks);
            return new OverlapItem(ruler(), o.first, o.second);
        }
        return new InfoItem(ruler());
    }

    // Overlaps lie over blocks, and later blocks over earlier ones.
    int itemAt(QPoint pos) const override
    {
        const qsizetype blocks = layout().blocks.size();
        // Searches from last to first, so the part drawn on top wins.
        for (qsizetype i = layout().overlaps.size() - 1; i >= 0; --i) {
            if (layout().overlaps.at(i).rect.contains(pos))
                return int(blocks + i);
        }
        for (qsizetype i = blocks - 1; i >= 0; --i) {
            if (layout().blocks.at(i).rect.contains(pos))
                return int(i);
        }
        // The information line is the last child; -1 when the point hits nothing.
        return ruler()->infoRect().contains(pos) ? itemCount() - 1 : -1;
    }

    int focusedIndex() const override
    {
        const QString id = ruler()->focusedId();
        // Only a focused block maps to a child; with no focused id there is no focused child.
        return id.isEmpty() ? -1 : indexOfKey(blockPrefix + id);
    }

private:
    VelmoraRangeRuler* ruler() const { return static_cast<VelmoraRangeRuler*>(widget()); }
    const RangeRulerLayout& layout() const { return ruler()->currentLayout(); }

    // Indexes the identifiers of a new layout and drops the items of parts
    // that have gone.
    void sync() const
    {
        if (m_revision == ruler()->layoutRevision())
            return;
        // The revision is stored before the loop because itemCount() calls sync() again; with the
        // revision already current, that call returns at once instead of recursing.
        m_revision = ruler()->layoutRevision();
        m_index.clear();
        for (int i = 0; i < itemCount(); ++i)
            m_index.insert(keyAt(i), i);
        // Keeps the cached items whose keys survive and drops the rest, so an item for a vanished
        // part is not handed out again.
        forgetItems([this](const QString& key) { return m_index.contains(key); });
    }

    // Cache state, mutable so that const queries can rebuild it.
    mutable quint64 m_revision = 0;
    mutable QHash<QString, int> m_index;
};

} // namespace

void install()
{
    installPaintedAccessible<VelmoraRangeRuler, RulerInterface>();
}

void partsChanged(VelmoraRangeRuler* ruler)
{
    // Nothing is posted while no assistive tool is active.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(ruler, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

void infoChanged(VelmoraRangeRuler* ruler)
{
    if (!QAccessible::isActive())
        return;
    const RangeRulerLayout& layout = ruler->currentLayout();
    QAccessibleEvent event(ruler, QAccessible::NameChanged);
    // The information line is the child after all blocks and overlaps, matching itemCount() - 1.
    event.setChild(int(layout.blocks.size() + layout.overlaps.size()));
    QAccessible::updateAccessibility(&event);
}

void focusChanged(VelmoraRangeRuler* ruler)
{
    const QString id = ruler->focusedId();
    if (!QAccessible::isActive() || id.isEmpty())
        return;
    QAccessibleInterface* self = QAccessible::queryAccessibleInterface(ruler);
    // Asks the ruler's own interface which child has the focus, so the event names the index that
    // tools will see; nothing is posted when no such child is found.
    const int child = self ? self->indexOfChild(self->focusChild()) : -1;
    if (child < 0)
        return;
    QAccessibleEvent event(ruler, QAccessible::Focus);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

} // namespace quillane::RangeRulerAccessible
