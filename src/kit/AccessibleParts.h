#pragma once
// Building blocks of the kit's accessible interfaces (kit/Accessible.h):
// the interface of a control widget, reached through a checked cast, and
// the interface of a painted part of a control (a segment, a menu entry)
// that has no object of its own.

#include <QAccessibleWidget>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

namespace quillane::kitaccess {

// An interface of a kit control of class `W`. Once the control is being
// destroyed (its own part already gone) the cast fails and the interface
// answers as invalid, with no text, state or actions.
template <class W>
class ControlAccessible : public QAccessibleWidget {
public:
    ControlAccessible(W* control, QAccessible::Role role) : QAccessibleWidget(control, role) {}

    bool isValid() const override { return control() != nullptr && QAccessibleWidget::isValid(); }

    QAccessible::State state() const override
    {
        if (!isValid()) {
            QAccessible::State gone;
            gone.invalid = true;
            return gone;
        }
        return QAccessibleWidget::state();
    }

    QString text(QAccessible::Text t) const override { return isValid() ? QAccessibleWidget::text(t) : QString(); }

    QStringList actionNames() const override
    {
        return isValid() ? QAccessibleWidget::actionNames() : QStringList();
    }

    void doAction(const QString& name) override
    {
        if (isValid())
            QAccessibleWidget::doAction(name);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    W* control() const { return qobject_cast<W*>(object()); }
};

// One painted part of a control: what it says and does, asked of the
// control each time (the part keeps nothing of its own but its index).
struct PartFacts {
    QAccessible::Role role = QAccessible::NoRole;
    QString name{};
    QRect rect{};                    // in the control's coordinates
    QAccessible::State state{};
    std::function<void()> press{}; // none: the part does nothing
};

class PaintedPart : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // `facts` answers for the part at `index` of `owner`, or nothing once
    // that part is gone.
    using Facts = std::function<std::optional<PartFacts>(QWidget* owner, int index)>;

    PaintedPart(QWidget* owner, int index, Facts facts);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    std::optional<PartFacts> facts() const;

    QPointer<QWidget> m_owner;
    int m_index;
    Facts m_facts;
};

// The parts of one control's interface, made when first asked for and the
// same each time after; deleted with the interface that holds them.
class PartList {
public:
    explicit PartList(PaintedPart::Facts facts) : m_facts(std::move(facts)) {}
    ~PartList();
    PartList(const PartList&) = delete;
    PartList& operator=(const PartList&) = delete;

    QAccessibleInterface* part(QWidget* owner, int index, int count) const;
    int indexOf(const QAccessibleInterface* part) const;

private:
    PaintedPart::Facts m_facts;
    mutable QList<QAccessible::Id> m_ids;
};

} // namespace quillane::kitaccess
