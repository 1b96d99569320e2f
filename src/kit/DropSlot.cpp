/*
 * Carries drag payloads and handles drops that reorder items. The codec writes a version, a
 * per-process token and the id list, and decoding rejects any payload whose version or token
 * differs. A drop slot wraps one child, accepts or ignores drags through the virtual accepts, and
 * tracks whether the pointer sits before or after its midline. It shows that position with an
 * insertion line placed in its parent widget. On a drop it clears the mark and hands the data to
 * deliver, which the template subclass decodes and passes to onDrop.
 */
#include "kit/DropSlot.h"

#include "kit/Children.h"
#include "kit/Theme.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace quillane {

namespace {

// A payload written with any other version fails to decode.
constexpr quint32 payloadVersion = 1;
constexpr int lineOverhang = 3; // the line reaches this far past the slot's edge
constexpr int dotSize = 6;
constexpr int barThickness = 2;

// Made once per process: a payload that carries it was made here.
const QByteArray& processToken()
{
    static const QByteArray token = [] {
        // Sixteen bytes are filled as four 32-bit random words.
        QByteArray bytes(16, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        return bytes;
    }();
    return token;
}

} // namespace

// --- codec ---

QString VelmoraDragCodec<QStringList>::mimeType()
{
    return QStringLiteral("application/x-quillane-ids");
}

QMimeData* VelmoraDragCodec<QStringList>::encode(const QStringList& ids)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The field order must match the reads in decode.
    out << payloadVersion << processToken() << ids;
    auto* mime = new QMimeData;
    mime->setData(mimeType(), bytes);
    return mime;
}

std::optional<QStringList> VelmoraDragCodec<QStringList>::decode(const QMimeData* mime)
{
    if (!mime || !mime->hasFormat(mimeType()))
        return std::nullopt;
    const QByteArray bytes = mime->data(mimeType());
    QDataStream in(bytes);
    quint32 version = 0;
    QByteArray token;
    QStringList ids;
    in >> version >> token >> ids;
    // A truncated stream, a different version or a token from another process all decode to
    // nothing.
    if (in.status() != QDataStream::Ok || version != payloadVersion || token != processToken())
        return std::nullopt;
    return ids;
}

// --- line ---

VelmoraInsertionLine::VelmoraInsertionLine(QWidget* parent) : QWidget(parent)
{
    // Mouse events pass through the line to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(thickness);
    VelmoraTheme::follow(this);
}

void VelmoraInsertionLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VelmoraTheme::of(this).accent);
    // With the height of 6 the dot spans y 0–6 and the bar y 2–4; the bar starts after the dot and
    // never gets a negative width.
    const qreal mid = height() / 2.0;
    painter.drawEllipse(QRectF(0, mid - dotSize / 2.0, dotSize, dotSize));
    painter.drawRect(QRectF(dotSize, mid - barThickness / 2.0, std::max(0, width() - dotSize), barThickness));
}

// --- slot ---

VelmoraDropSlotBase::VelmoraDropSlotBase(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

VelmoraDropSlotBase::~VelmoraDropSlotBase()
{
    // The line is a child of the parent widget, not of the slot, so it would outlive the slot
    // unless deleted here.
    if (m_line)
        m_line->deleteLater();
}

void VelmoraDropSlotBase::setChild(QWidget* child)
{
    kitchildren::replaceOne<QWidget>(m_child, child, layout(), [this](QWidget* w) { layout()->addWidget(w); });
}

VelmoraInsertionLine* VelmoraDropSlotBase::line() const
{
    // A line that exists but is hidden is reported as null.
    return m_line && m_line->isVisible() ? m_line.data() : nullptr;
}

VelmoraDropSlotBase::Mark VelmoraDropSlotBase::markFor(qreal y, int height)
{
    // In a slot 40 tall, y 20 gives before and y 20.5 gives after.
    return y > height / 2.0 ? Mark::after : Mark::before;
}

void VelmoraDropSlotBase::dragEnterEvent(QDragEnterEvent* event)
{
    bool payloadType = false;
    // The result is kept so that drag moves need not decode the payload again.
    m_accepting = accepts(event->mimeData(), &payloadType);
    if (!m_accepting) {
        // Not ours, or refused: the drop target around the slot takes it.
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    track(event->position());
}

void VelmoraDropSlotBase::dragMoveEvent(QDragMoveEvent* event)
{
    if (!m_accepting) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    track(event->position());
}

void VelmoraDropSlotBase::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_accepting = false;
    // Leaving clears the mark, which hides the line.
    setMark(Mark::none);
    event->accept();
}

void VelmoraDropSlotBase::dropEvent(QDropEvent* event)
{
    bool payloadType = false;
    // The dropped data is checked again instead of trusting the state kept since the drag entered.
    if (!accepts(event->mimeData(), &payloadType)) {
        m_accepting = false;
        setMark(Mark::none);
        event->ignore();
        return;
    }
    // The mark is read before it is cleared, and the slot is reset before delivery, so the
    // callback sees a slot with no line.
    const bool after = m_mark == Mark::after;
    m_accepting = false;
    setMark(Mark::none);
    event->acceptProposedAction();
    deliver(event->mimeData(), after);
}

void VelmoraDropSlotBase::track(QPointF position)
{
    if (height() <= 0)
        return; // no size yet
    setMark(markFor(position.y(), height()));
}

void VelmoraDropSlotBase::setMark(Mark mark)
{
    // An unchanged mark leaves the line where it is.
    if (mark == m_mark)
        return;
    m_mark = mark;
    placeLine();
}

void VelmoraDropSlotBase::placeLine()
{
    // The line lies over the neighbours, so it cannot be a child of the
    // slot (children are clipped): it lives in the slot's parent, on top.
    QWidget* host = parentWidget();
    if (m_mark == Mark::none || !host) {
        if (m_line)
            m_line->hide();
        return;
    }
    // A missing line, or one whose host is no longer the slot's parent, is replaced by a new line
    // in the current parent.
    if (!m_line || m_line->parentWidget() != host) {
        if (m_line)
            m_line->deleteLater();
        m_line = new VelmoraInsertionLine(host);
    }
    // The edge is in the parent's coordinates. For a slot at y 100 that is 40 tall with the after
    // mark, the edge is 140 and the line covers 137–143, centred on the edge.
    const int edge = m_mark == Mark::before ? y() : y() + height();
    m_line->setGeometry(x(), edge - lineOverhang, width(), VelmoraInsertionLine::thickness);
    m_line->raise();
    m_line->show();
}

void VelmoraDropSlotBase::moveEvent(QMoveEvent* event)
{
    // While a mark shows, moving or resizing the slot moves its line along with it.
    if (m_mark != Mark::none)
        placeLine();
    QWidget::moveEvent(event);
}

void VelmoraDropSlotBase::resizeEvent(QResizeEvent* event)
{
    if (m_mark != Mark::none)
        placeLine();
    QWidget::resizeEvent(event);
}

} // namespace quillane
