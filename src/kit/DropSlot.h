#pragma once
// Drop targets for reordering by drag and drop: the slot around a view and
// the insertion line that shows where a drop would land.
//
// A slot takes part in a drag only when the drag carries its payload type
// and `willAccept` says yes; it ignores every other drag, so the drop
// target around it (a board column) gets that one instead. While an
// accepted drag is over it, the line sits on its top edge (pointer in the
// upper half, exactly half included) or its bottom edge; a drop reports the
// payload once with true for "after".
//
// Payloads travel in a format private to this program: only drags that
// started in this process decode (each payload carries a token made once
// per process), so another application's drag can never feed ids in.
//
//   insertion line, 6 high, 3 px past the slot's edge over its neighbours:
//   ● dot 6 ────────────── bar 2 (accent) ──────────────

#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillane {

// How a payload type travels in a drag. The list of ids (the board's
// channel ids) is the one the console uses.
template <typename P>
struct VelmoraDragCodec;

template <>
struct VelmoraDragCodec<QStringList> {
    static QString mimeType();
    // Mime data for a drag that starts in this process.
    static QMimeData* encode(const QStringList& ids);
    // The ids, when `mime` carries them and was made by this process.
    static std::optional<QStringList> decode(const QMimeData* mime);
};

// The line: an accent dot at the left and a 2 px bar across the rest.
class VelmoraInsertionLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int thickness = 6;
    explicit VelmoraInsertionLine(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class VelmoraDropSlotBase : public QWidget {
    Q_OBJECT
public:
    enum class Mark { none, before, after };

    ~VelmoraDropSlotBase() override;

    // The child fills the slot; taken over, a replaced one is deleted later.
    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }

    Mark mark() const { return m_mark; }
    // The line while it shows (a widget of the slot's parent), else null.
    VelmoraInsertionLine* line() const;

    // The mark for a point at `y` in a slot `height` tall: after only below
    // half the height.
    static Mark markFor(qreal y, int height);

protected:
    explicit VelmoraDropSlotBase(QWidget* parent);

    // Whether `mime` holds a payload of this slot's type that it accepts;
    // `payloadType` tells whether it holds one at all.
    virtual bool accepts(const QMimeData* mime, bool* payloadType) const = 0;
    virtual void deliver(const QMimeData* mime, bool after) = 0;

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void track(QPointF position);
    void setMark(Mark mark);
    void placeLine();

    QPointer<QWidget> m_child;
    QPointer<VelmoraInsertionLine> m_line;
    Mark m_mark = Mark::none;
    bool m_accepting = false;
};

template <typename P>
class VelmoraDropSlot : public VelmoraDropSlotBase {
public:
    struct Config {
        std::function<bool(const P&)> willAccept{}; // none: accepts every payload
        std::function<void(const P& payload, bool after)> onDrop{}; // none: no drops
    };

    explicit VelmoraDropSlot(QWidget* parent = nullptr) : VelmoraDropSlotBase(parent) {}
    explicit VelmoraDropSlot(Config config, QWidget* parent = nullptr) : VelmoraDropSlotBase(parent)
    {
        configure(std::move(config));
    }

    void configure(Config config)
    {
        m_config = std::move(config);
        setAcceptDrops(bool(m_config.onDrop));
    }
    const Config& config() const { return m_config; }

protected:
    bool accepts(const QMimeData* mime, bool* payloadType) const override
    {
        const std::optional<P> payload = VelmoraDragCodec<P>::decode(mime);
        *payloadType = payload.has_value();
        return payload && m_config.onDrop && (!m_config.willAccept || m_config.willAccept(*payload));
    }

    void deliver(const QMimeData* mime, bool after) override
    {
        const std::optional<P> payload = VelmoraDragCodec<P>::decode(mime);
        // A copy: the owner may configure or delete this slot from the callback.
        const auto drop = m_config.onDrop;
        if (payload && drop)
            drop(*payload, after);
    }

private:
    Config m_config;
};

} // namespace quillane
