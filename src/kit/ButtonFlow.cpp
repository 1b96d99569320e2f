#include "kit/ButtonFlow.h"

#include "kit/FocusRing.h"
#include "kit/Text.h"
#include "kit/Theme.h"
#include "kit/Tokens.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QScrollArea>

#include <algorithm>

namespace quillane {

namespace {

constexpr int spacing = tokens::space::regular;
const QString press = QAccessibleActionInterface::pressAction();

// One entry, by its identifier: it stays the same entry while the row is
// given its entries again, and is invalid once the entry has left it.
class EntryInterface : public PaintedItemAccessible, public QAccessibleActionInterface {
public:
    EntryInterface(VelmoraButtonFlow* flow, QString identifier)
        : PaintedItemAccessible(flow, flow->accessibleLife().watch()), m_flow(flow), m_id(std::move(identifier))
    {
    }

    QAccessible::Role role() const override { return QAccessible::Button; }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        return isValid() && m_flow->isEntryEnabled(index()) ? QStringList{press} : QStringList{};
    }

    void doAction(const QString& name) override
    {
        if (name == press && isValid())
            m_flow->press(index());
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    bool itemValid() const override { return index() >= 0; }

    QString itemText(QAccessible::Text t) const override
    {
        if (t == velmoraIdentifierText)
            return m_id;
        return t == QAccessible::Name ? m_flow->entry(index()).label : QString();
    }

    QRect itemRect() const override { return onScreen(m_flow->entryRect(index())); }

    QAccessible::State itemState() const override
    {
        QAccessible::State s;
        const bool enabled = m_flow->isEntryEnabled(index());
        s.focusable = enabled;
        s.disabled = !enabled;
        s.focused = enabled && m_flow->hasFocus() && m_flow->current() == index();
        s.invisible = !m_flow->isVisible();
        return s;
    }

private:
    int index() const { return m_flow->indexOf(m_id); }

    // Read only while the row lives (see PaintedItemAccessible).
    VelmoraButtonFlow* m_flow;
    QString m_id;
};

class FlowInterface : public PaintedListAccessible<QString> {
public:
    explicit FlowInterface(VelmoraButtonFlow* flow)
        : PaintedListAccessible(flow, flow->accessibleLife().watch(), QAccessible::Grouping)
    {
    }

    // Drops the interfaces of entries the row no longer has.
    void forgetGone() const
    {
        forgetItems([flow = flow()](const QString& id) { return flow->indexOf(id) >= 0; });
    }

protected:
    int itemCount() const override { return flow()->count(); }
    QString keyAt(int index) const override { return flow()->entry(index).identifier; }
    int indexOfKey(const QString& id) const override { return flow()->indexOf(id); }
    QAccessibleInterface* makeItem(const QString& id) const override { return new EntryInterface(flow(), id); }
    int itemAt(QPoint pos) const override { return flow()->entryAt(pos); }
    int focusedIndex() const override { return flow()->hasFocus() ? flow()->current() : -1; }

private:
    VelmoraButtonFlow* flow() const { return static_cast<VelmoraButtonFlow*>(widget()); }
};

void notify(VelmoraButtonFlow* flow, QAccessible::Event type, int child)
{
    // Qt passes events on only while a tool listens.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(flow, type);
    if (child >= 0)
        event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

} // namespace

VelmoraButtonFlow::VelmoraButtonFlow(QWidget* parent) : QWidget(parent)
{
    installPaintedAccessible<VelmoraButtonFlow, FlowInterface>();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMouseTracking(true);
    updateFocusPolicy();
    VelmoraFocusRing::attach(this, [this] {
        return VelmoraFocusRing::Shape{QRectF(entryRect(m_current)), tokens::radius::control};
    });
    VelmoraTheme::follow(this, [this] {
        measure();
        update();
    });
}

VelmoraButtonFlow::~VelmoraButtonFlow()
{
    m_life.end();
}

void VelmoraButtonFlow::setEntries(std::vector<Entry> entries)
{
    m_entries = std::move(entries);
    m_index.clear();
    m_index.reserve(qsizetype(m_entries.size()));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (!m_index.contains(m_entries[i].identifier))
            m_index.insert(m_entries[i].identifier, int(i));
    }
    m_hovered = -1;
    m_pressed = -1;
    if (!isEntryEnabled(m_current))
        m_current = nextEnabled(-1, true);
    updateFocusPolicy();
    if (QAccessible::isActive()) {
        if (auto* iface = dynamic_cast<FlowInterface*>(QAccessible::queryAccessibleInterface(this)))
            iface->forgetGone();
    }
    measure();
    update();
    notify(this, QAccessible::ObjectReorder, -1);
}

bool VelmoraButtonFlow::isEntryEnabled(int index) const
{
    return index >= 0 && index < count() && bool(m_entries[size_t(index)].onPressed) && isEnabled();
}

QRect VelmoraButtonFlow::entryRect(int index) const
{
    return index >= 0 && size_t(index) < m_rects.size() ? m_rects[size_t(index)] : QRect();
}

int VelmoraButtonFlow::entryAt(QPoint pos) const
{
    const auto it = std::find_if(m_rects.begin(), m_rects.end(), [&](const QRect& r) { return r.contains(pos); });
    return it == m_rects.end() ? -1 : int(it - m_rects.begin());
}

void VelmoraButtonFlow::press(int index)
{
    if (!isEntryEnabled(index))
        return;
    // A copy: the action may give this row new entries or delete it.
    const std::function<void()> action = m_entries[size_t(index)].onPressed;
    action();
}

void VelmoraButtonFlow::measure()
{
    // Unique across rows, so that a row made later at the same address
    // never finds the faces of this one.
    static quint64 looks = 0;
    m_looks = ++looks;
    m_measuredFont = VelmoraText::body(this).font;
    m_sizes.clear();
    m_sizes.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        m_sizes.push_back(VelmoraButton::faceSize(this, e.label, e.icon));
    m_heightFor = {-1, 0};
    arrange(width(), &m_rects);
    updateGeometry();
}

int VelmoraButtonFlow::arrange(int width, std::vector<QRect>* rects) const
{
    if (rects)
        rects->assign(m_sizes.size(), QRect());
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    size_t lineStart = 0;
    // Entries of one row share its height and sit centred in it.
    const auto centre = [&](size_t end) {
        for (size_t i = lineStart; rects && i < end; ++i)
            (*rects)[i].moveTop(y + (lineHeight - m_sizes[i].height()) / 2);
    };
    for (size_t i = 0; i < m_sizes.size(); ++i) {
        const QSize s = m_sizes[i];
        if (i > lineStart && x + s.width() > width) {
            centre(i);
            x = 0;
            y += lineHeight + spacing;
            lineHeight = 0;
            lineStart = i;
        }
        if (rects)
            (*rects)[i] = QRect(QPoint(x, y), s);
        x += s.width() + spacing;
        lineHeight = std::max(lineHeight, s.height());
    }
    centre(m_sizes.size());
    return y + lineHeight;
}

int VelmoraButtonFlow::heightForWidth(int width) const
{
    // Layouts ask again and again for the same width.
    if (m_heightFor.first != width)
        m_heightFor = {width, arrange(width, nullptr)};
    return m_heightFor.second;
}

QSize VelmoraButtonFlow::sizeHint() const
{
    // The width of the widest entry: the row takes the width its container
    // gives and wraps in it.
    const auto widest = std::max_element(m_sizes.begin(), m_sizes.end(),
                                         [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
    const int w = widest == m_sizes.end() ? 0 : widest->width();
    return {w, heightForWidth(std::max(w, width()))};
}

QSize VelmoraButtonFlow::minimumSizeHint() const
{
    return {0, 0};
}

void VelmoraButtonFlow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    for (int i = 0; i < count(); ++i) {
        const QRect r = m_rects[size_t(i)];
        if (!r.intersects(exposed))
            continue;
        const Entry& e = m_entries[size_t(i)];
        const VelmoraButton::Face face{.label = e.label,
                                       .icon = e.icon,
                                       .kind = e.kind,
                                       .enabled = isEntryEnabled(i),
                                       .hovered = i == m_hovered,
                                       .down = i == m_pressed && i == m_hovered};
        if (face.hovered || face.down) {
            VelmoraButton::paintFace(painter, this, r, face);
            continue;
        }
        painter.drawPixmap(r.topLeft(), restingFace(i, face));
    }
}

QPixmap VelmoraButtonFlow::restingFace(int index, const VelmoraButton::Face& face) const
{
    // Shaping a label and filling a rounded box cost more than anything
    // else a paint does, and a summary shown again paints the same faces:
    // each is drawn once per look and kept in Qt's bounded pixmap cache.
    const QString key = QStringLiteral("velmora-button-flow:%1:%2:%3").arg(m_looks).arg(index).arg(face.enabled);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QSize size = m_sizes[size_t(index)];
    const qreal ratio = devicePixelRatioF();
    pixmap = QPixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    VelmoraButton::paintFace(painter, this, QRect(QPoint(), size), face);
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void VelmoraButtonFlow::resizeEvent(QResizeEvent* event)
{
    arrange(width(), &m_rects);
    QWidget::resizeEvent(event);
}

void VelmoraButtonFlow::changeEvent(QEvent* event)
{
    // Moving the row into another parent resolves its font again: hundreds
    // of labels are measured again only when their font is another one.
    if (event->type() == QEvent::FontChange && VelmoraText::body(this).font != m_measuredFont)
        measure();
    if (event->type() == QEvent::EnabledChange) {
        if (!isEntryEnabled(m_current))
            m_current = nextEnabled(-1, true);
        updateFocusPolicy();
        update();
    }
    QWidget::changeEvent(event);
}

void VelmoraButtonFlow::setHovered(int index)
{
    if (index == m_hovered)
        return;
    update(entryRect(m_hovered));
    m_hovered = index;
    setCursor(isEntryEnabled(index) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update(entryRect(m_hovered));
}

void VelmoraButtonFlow::setPressed(int index)
{
    update(entryRect(m_pressed));
    m_pressed = index;
    update(entryRect(m_pressed));
}

void VelmoraButtonFlow::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(entryAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void VelmoraButtonFlow::leaveEvent(QEvent* event)
{
    setHovered(-1);
    QWidget::leaveEvent(event);
}

void VelmoraButtonFlow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int index = entryAt(event->position().toPoint());
    setHovered(index);
    setPressed(isEntryEnabled(index) ? index : -1);
    event->accept();
}

void VelmoraButtonFlow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A click is a press and a release on the same entry.
    const int pressed = m_pressed;
    setPressed(-1);
    const int index = entryAt(event->position().toPoint());
    event->accept();
    if (index >= 0 && index == pressed)
        press(index);
}

void VelmoraButtonFlow::keyPressEvent(QKeyEvent* event)
{
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    const int key = event->key();
    if (plain && ((key == Qt::Key_Space && !event->isAutoRepeat()) || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        press(m_current);
        event->accept();
        return;
    }
    if (plain && (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down)) {
        // As between button widgets: the arrows go through the same stops
        // as Tab, in reading order.
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        const bool back = key == Qt::Key_Up || (key == Qt::Key_Left) != rightToLeft;
        focusNextPrevChild(!back);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VelmoraButtonFlow::focusInEvent(QFocusEvent* event)
{
    // Tab comes in at the first entry, Shift+Tab at the last.
    if (event->reason() == Qt::TabFocusReason)
        m_current = nextEnabled(-1, true);
    else if (event->reason() == Qt::BacktabFocusReason)
        m_current = nextEnabled(count(), false);
    else if (!isEntryEnabled(m_current))
        m_current = nextEnabled(-1, true);
    setCurrent(m_current);
    QWidget::focusInEvent(event);
}

bool VelmoraButtonFlow::focusNextPrevChild(bool next)
{
    // Within the row Tab moves from entry to entry; past its last entry (or
    // before its first) the focus leaves it as usual.
    const int to = nextEnabled(m_current, next);
    if (to < 0)
        return QWidget::focusNextPrevChild(next);
    setCurrent(to);
    return true;
}

void VelmoraButtonFlow::setCurrent(int index)
{
    if (!isEntryEnabled(index))
        return;
    m_current = index;
    // The focus ring takes the current entry's shape again.
    QEvent moved(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &moved);
    // Brought into view within the scrolling view that holds the row.
    const QRect r = entryRect(index);
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (area && area->widget() && area->widget()->isAncestorOf(this)) {
            const QPoint centre = mapTo(area->widget(), r.center());
            area->ensureVisible(centre.x(), centre.y(), r.width() / 2 + 1, r.height() / 2 + 1);
            break;
        }
    }
    if (hasFocus())
        notify(this, QAccessible::Focus, index);
}

QVariant VelmoraButtonFlow::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle && m_current >= 0)
        return entryRect(m_current);
    return QWidget::inputMethodQuery(query);
}

int VelmoraButtonFlow::nextEnabled(int from, bool forward) const
{
    for (int i = forward ? from + 1 : from - 1; i >= 0 && i < count(); i += forward ? 1 : -1) {
        if (isEntryEnabled(i))
            return i;
    }
    return -1;
}

void VelmoraButtonFlow::updateFocusPolicy()
{
    setFocusPolicy(nextEnabled(-1, true) >= 0 ? Qt::TabFocus : Qt::NoFocus);
}

} // namespace quillane
