/*
 * Gives the kit's custom-painted widgets accessibility interfaces for the desktop's assistive
 * tools. A factory, installed once with Qt, maps a widget's class name to a maker that builds the
 * matching interface. ActingAccessible adds the control's own actions, offered and run only while
 * it is enabled. PartsAccessible exposes painted segments or menu entries as children, described
 * by a facts function. Each interface checks that its widget is still valid before reading it and
 * reports an invalid state otherwise. The free functions name fields from form rows or buddy
 * labels, and send the focus, name and show events that tools react to.
 */
#include "kit/Accessible.h"

#include "kit/AccessibleParts.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Dialog.h"
#include "kit/FormRow.h"
#include "kit/List.h"
#include "kit/Menu.h"
#include "kit/Pressable.h"
#include "kit/Route.h"
#include "kit/Sheet.h"
#include "kit/Sidebar.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"

#include <QHash>
#include <QLabel>

#include <initializer_list>

namespace quillane::kitaccess {

namespace {

// Returns the first text that is not blank, as given rather than trimmed. For example, {"  ",
// "Save"} gives "Save"; when every text is blank the result is empty.
QString firstOf(std::initializer_list<QString> texts)
{
    for (const QString& t : texts) {
        if (!t.trimmed().isEmpty())
            return t;
    }
    return {};
}

QAccessible::State invalidState()
{
    // Only the invalid flag is set, telling tools that the widget behind the interface is gone.
    QAccessible::State gone;
    gone.invalid = true;
    return gone;
}

// A control with actions of its own besides Qt's "set focus": they are
// offered while the control is enabled and run through `run`.
template <class W>
class ActingAccessible : public ControlAccessible<W> {
public:
    using ControlAccessible<W>::ControlAccessible;

    QStringList actionNames() const override
    {
        QStringList names = ControlAccessible<W>::actionNames();
        // The control's own actions are listed before the inherited ones and disappear while the
        // control is disabled.
        if (W* c = live(); c && c->isEnabled())
            names = ownActions() + names;
        return names;
    }

    void doAction(const QString& name) override
    {
        W* c = live();
        if (!c)
            return;
        // An own action on a disabled control is dropped here instead of being passed to the base
        // class, which does not know it.
        if (ownActions().contains(name)) {
            if (c->isEnabled())
                run(c, name);
            return;
        }
        ControlAccessible<W>::doAction(name);
    }

protected:
    // Null once the interface is invalid, so every override checks it before touching the widget.
    W* live() const { return this->isValid() ? this->control() : nullptr; }
    virtual QStringList ownActions() const = 0;
    virtual void run(W* control, const QString& action) = 0;
};

// --- buttons ---

class ButtonAccessible : public ActingAccessible<VelmoraButton> {
public:
    explicit ButtonAccessible(VelmoraButton* b) : ActingAccessible(b, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        const VelmoraButton* b = live();
        if (!b)
            return {};
        // The name falls back from the explicit accessible name, to the visible label, to the tool
        // tip.
        if (t == QAccessible::Name)
            return firstOf({b->accessibleName(), b->label(), b->toolTip()});
        // An icon-only button is named by its tool tip: it does not describe it again.
        if (t == QAccessible::Description && b->accessibleName().isEmpty() && b->label().isEmpty())
            return b->accessibleDescription();
        return ActingAccessible::text(t);
    }

    QAccessible::State state() const override
    {
        const VelmoraButton* b = live();
        if (!b)
            return invalidState();
        QAccessible::State s = ActingAccessible::state();
        // Busy and pressed are read from the button on every query, so tools see the current
        // state.
        s.busy = b->isBusy();
        s.pressed = b->isDown();
        return s;
    }

protected:
    QStringList ownActions() const override { return {pressAction()}; }
    // Every own action clicks the button; the action's name is not used.
    void run(VelmoraButton* b, const QString&) override { b->click(); }
};

// --- switch and checkbox ---

class ToggleAccessible : public ActingAccessible<VelmoraToggle> {
public:
    ToggleAccessible(VelmoraToggle* t, QAccessible::Role role) : ActingAccessible(t, role) {}

    QString text(QAccessible::Text t) const override
    {
        const VelmoraToggle* toggle = live();
        if (!toggle)
            return {};
        // A toggle without an accessible name or label of its own takes the label of the form row
        // that holds it.
        if (t == QAccessible::Name)
            return firstOf({toggle->accessibleName(), toggle->config().label, formLabel(toggle)});
        return ActingAccessible::text(t);
    }

    QAccessible::State state() const override
    {
        const VelmoraToggle* toggle = live();
        if (!toggle)
            return invalidState();
        QAccessible::State s = ActingAccessible::state();
        s.checkable = true;
        s.checked = toggle->value();
        return s;
    }

protected:
    // Both the toggle and the press action run the same requestToggle, so either one flips the
    // value once.
    QStringList ownActions() const override { return {toggleAction(), pressAction()}; }
    void run(VelmoraToggle* t, const QString&) override { t->requestToggle(); }
};

// A control whose children are its painted parts (segments, menu entries),
// described by `facts`.
template <class W>
class PartsAccessible : public ControlAccessible<W> {
public:
    PartsAccessible(W* control, QAccessible::Role role, PaintedPart::Facts facts)
        : ControlAccessible<W>(control, role), m_facts(facts), m_parts(std::move(facts))
    {
    }

    int childCount() const override
    {
        const W* c = live();
        // The count is read from the control on every call, so parts added or removed since the
        // last query are reflected.
        return c ? partCount(c) : 0;
    }

    QAccessibleInterface* child(int index) const override
    {
        W* c = live();
        return c ? m_parts.part(c, index, partCount(c)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override { return m_parts.indexOf(child); }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        W* c = live();
        if (!c)
            return nullptr;
        // Part rectangles are in the control's coordinates, so the global point is mapped first;
        // the first part that contains it wins.
        const QPoint local = c->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < partCount(c); ++i) {
            const std::optional<PartFacts> f = m_facts(c, i);
            if (f && f->rect.contains(local))
                return child(i);
        }
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        W* c = live();
        return c ? child(focusedPart(c)) : nullptr;
    }

protected:
    W* live() const { return this->isValid() ? this->control() : nullptr; }
    virtual int partCount(const W* control) const = 0;
    virtual int focusedPart(const W* control) const = 0; // -1: none

private:
    PaintedPart::Facts m_facts;
    PartList m_parts;
};

// --- segmented control: a group of radio buttons ---

std::optional<PartFacts> segmentFacts(QWidget* owner, int index)
{
    auto* c = qobject_cast<VelmoraSegmentedControl*>(owner);
    // An index outside the segments gives no facts. For example, index 3 of three segments gives
    // nullopt.
    if (!c || index < 0 || index >= c->indexConfig().segments.size())
        return std::nullopt;
    const bool selected = c->indexConfig().selected == index;
    PartFacts f;
    f.role = QAccessible::RadioButton;
    f.name = c->indexConfig().segments.at(index);
    f.rect = c->segmentRect(index);
    f.state.checkable = true;
    f.state.checked = selected;
    f.state.disabled = !c->isEnabled();
    f.state.invisible = !c->isVisible();
    // A segment is focused only while the control itself has focus and its focused segment is this
    // one.
    f.state.focused = c->hasFocus() && c->focusedSegment() == index;
    if (c->isEnabled()) {
        // The press captures a QPointer, so a press arriving after the control is destroyed does
        // nothing; a disabled control gets no press at all.
        f.press = [control = QPointer<VelmoraSegmentedControl>(c), index] {
            if (control)
                control->choose(index);
        };
    }
    return f;
}

class SegmentedAccessible : public PartsAccessible<VelmoraSegmentedControl> {
public:
    explicit SegmentedAccessible(VelmoraSegmentedControl* c)
        : PartsAccessible(c, QAccessible::Grouping, segmentFacts)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const VelmoraSegmentedControl* c = live();
        if (!c)
            return {};
        if (t == QAccessible::Name)
            return firstOf({c->accessibleName(), formLabel(c)});
        return PartsAccessible::text(t);
    }

protected:
    int partCount(const VelmoraSegmentedControl* c) const override { return int(c->indexConfig().segments.size()); }
    int focusedPart(const VelmoraSegmentedControl* c) const override
    {
        // Without keyboard focus the control reports -1, meaning that no segment is focused.
        return c->hasFocus() ? c->focusedSegment() : -1;
    }
};

// --- select: a combo box showing its value ---

class SelectAccessible : public ActingAccessible<VelmoraSelectControl> {
public:
    explicit SelectAccessible(VelmoraSelectControl* s) : ActingAccessible(s, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        const VelmoraSelectControl* s = live();
        if (!s)
            return {};
        const VelmoraSelectControl::Config& c = s->indexConfig();
        if (t == QAccessible::Name)
            return firstOf({s->accessibleName(), formLabel(s), c.placeholder});
        if (t == QAccessible::Value)
            return c.selected >= 0 ? c.options.at(c.selected) : QString();
        return ActingAccessible::text(t);
    }

    QAccessible::State state() const override
    {
        if (!live())
            return invalidState();
        QAccessible::State s = ActingAccessible::state();
        // hasPopup tells tools that pressing the control opens a list of options.
        s.hasPopup = true;
        return s;
    }

protected:
    QStringList ownActions() const override { return {showMenuAction(), pressAction()}; }
    void run(VelmoraSelectControl* s, const QString&) override { s->openMenu(); }
};

// --- text and search fields ---

// The field around its editor: named like the editor, which holds the
// focus and whose text Qt's own interface reads and edits.
template <class Field>
class FieldAccessible : public ControlAccessible<Field> {
public:
    explicit FieldAccessible(Field* f) : ControlAccessible<Field>(f, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override
    {
        const Field* f = this->isValid() ? this->control() : nullptr;
        if (!f)
            return {};
        if (t == QAccessible::Name)
            return fieldName(f, f->config().placeholder);
        return ControlAccessible<Field>::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = ControlAccessible<Field>::state();
        // The group itself never takes focus; its editor child does, so the group reports neither
        // focusable nor focused.
        s.focusable = false;
        s.focused = false;
        return s;
    }

    // The field offers no actions; the editor's own interface handles editing.
    QStringList actionNames() const override { return {}; }
};

// A search field also holds its painted clear button, after the editor,
// while the field holds text.
std::optional<PartFacts> clearButtonFacts(QWidget* owner, int index)
{
    auto* field = qobject_cast<VelmoraSearchField*>(owner);
    // Only index 0 exists, and only while the clear rectangle is non-empty. An empty rectangle
    // means no button is painted.
    if (!field || index != 0 || field->clearButtonRect().isEmpty())
        return std::nullopt;
    PartFacts f;
    f.role = QAccessible::Button;
    f.name = QStringLiteral("Clear search");
    f.rect = field->clearButtonRect();
    f.state.disabled = !field->isEnabled();
    f.state.invisible = !field->isVisible();
    if (field->isEnabled()) {
        f.press = [control = QPointer<VelmoraSearchField>(field)] {
            if (control)
                control->clearText();
        };
    }
    return f;
}

class SearchFieldAccessible : public FieldAccessible<VelmoraSearchField> {
public:
    explicit SearchFieldAccessible(VelmoraSearchField* f) : FieldAccessible(f), m_clear(clearButtonFacts) {}

    int childCount() const override
    {
        // The clear button comes after the widget children. For example, one editor with text
        // gives a count of 2, with the button at index 1.
        const int widgets = FieldAccessible::childCount();
        return clearShows() ? widgets + 1 : widgets;
    }

    QAccessibleInterface* child(int index) const override
    {
        const int widgets = FieldAccessible::childCount();
        if (index < widgets)
            return FieldAccessible::child(index);
        // Indices past the widgets are valid only for the single clear button, and only while it
        // shows.
        return index == widgets && clearShows() ? m_clear.part(control(), 0, 1) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The clear part reports its index after the widget children, or -1 while it is hidden.
        if (m_clear.indexOf(child) == 0)
            return clearShows() ? FieldAccessible::childCount() : -1;
        return FieldAccessible::indexOfChild(child);
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        VelmoraSearchField* f = isValid() ? control() : nullptr;
        // The clear button is hit-tested first, because it is painted over the field and is not a
        // child widget.
        if (f && f->clearButtonRect().contains(f->mapFromGlobal(QPoint(x, y))))
            return m_clear.part(f, 0, 1);
        return FieldAccessible::childAt(x, y);
    }

private:
    bool clearShows() const
    {
        const VelmoraSearchField* f = isValid() ? control() : nullptr;
        return f && !f->clearButtonRect().isEmpty();
    }

    PartList m_clear;
};

// --- sidebar and list rows ---

template <class Row>
class RowAccessible : public ActingAccessible<Row> {
public:
    explicit RowAccessible(Row* r) : ActingAccessible<Row>(r, QAccessible::ListItem) {}

    QString text(QAccessible::Text t) const override
    {
        const Row* r = this->live();
        if (!r)
            return {};
        if (t == QAccessible::Name)
            return firstOf({r->accessibleName(), title(r)});
        if (t == QAccessible::Description)
            return firstOf({r->accessibleDescription(), detail(r)});
        return ActingAccessible<Row>::text(t);
    }

    QAccessible::State state() const override
    {
        const Row* r = this->live();
        if (!r)
            return invalidState();
        QAccessible::State s = ActingAccessible<Row>::state();
        // Only an actionable row is selectable; its selected flag is read from the row each time.
        s.selectable = r->isActionable();
        s.selected = r->isSelected();
        return s;
    }

protected:
    QStringList ownActions() const override
    {
        const Row* r = this->live();
        // A row that is not actionable has no press action, so tools offer nothing to run on it.
        return r && r->isActionable() ? QStringList{QAccessibleActionInterface::pressAction()} : QStringList{};
    }
    void run(Row* r, const QString&) override { r->activate(); }

private:
    // These overloads are chosen at compile time by the Row type, one pair for each row class.
    static QString title(const VelmoraSidebarRow* r) { return r->item().label; }
    static QString detail(const VelmoraSidebarRow* r) { return r->item().badge; }
    static QString title(const VelmoraRow* r) { return r->config().title; }
    static QString detail(const VelmoraRow* r) { return r->config().subtitle; }
};

// --- banner: its text, read as one notification ---

// A notification is what the desktop's bridge hands to tools as one they
// read out when it shows; a static text is only read when visited.
class BannerAccessible : public ControlAccessible<VelmoraBanner> {
public:
    explicit BannerAccessible(VelmoraBanner* b) : ControlAccessible(b, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override
    {
        const VelmoraBanner* b = isValid() ? control() : nullptr;
        // The banner is named by its text, so the text is read out when the notification is
        // announced.
        if (b && t == QAccessible::Name)
            return firstOf({b->accessibleName(), b->config().text});
        return ControlAccessible::text(t);
    }

    // The label inside shows the same text; it is not read a second time.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// --- badge: its text ---

class BadgeAccessible : public ControlAccessible<VelmoraBadge> {
public:
    explicit BadgeAccessible(VelmoraBadge* b) : ControlAccessible(b, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        const VelmoraBadge* b = isValid() ? control() : nullptr;
        if (b && t == QAccessible::Name)
            return firstOf({b->accessibleName(), b->config().text});
        return ControlAccessible::text(t);
    }
};

// --- a plain widget made pressable (a header that opens its group) ---

VelmoraPressable* pressableOf(const QWidget* w)
{
    // Only a VelmoraPressable that is a direct child counts, so a pressable nested deeper does not
    // make the outer widget a button.
    return w ? w->findChild<VelmoraPressable*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The texts a widget shows, in the order they were made: its labels and badges.
QString shownTexts(const QWidget* w)
{
    QStringList texts;
    // The search covers all descendants. Hidden ones are skipped, judged relative to w so w's own
    // visibility does not matter. For example, a label "Storage" and a badge "3" give "Storage,
    // 3".
    for (const QWidget* child : w->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(w))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(child))
            texts << label->text();
        else if (const auto* badge = qobject_cast<const VelmoraBadge*>(child))
            texts << badge->config().text;
    }
    // Empty texts are removed so no stray separators appear in the joined name.
    texts.removeAll(QString());
    return texts.join(QStringLiteral(", "));
}

// A button named by what it shows, unless its owner names it.
class PressableAccessible : public ActingAccessible<QWidget> {
public:
    explicit PressableAccessible(QWidget* w) : ActingAccessible(w, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        const QWidget* w = live();
        if (w && t == QAccessible::Name)
            return firstOf({w->accessibleName(), shownTexts(w)});
        return ActingAccessible::text(t);
    }

protected:
    QStringList ownActions() const override
    {
        const VelmoraPressable* p = pressableOf(live());
        // The press action is offered only when the pressable has an action to trigger.
        return p && p->hasAction() ? QStringList{pressAction()} : QStringList{};
    }
    void run(QWidget* w, const QString&) override
    {
        if (VelmoraPressable* p = pressableOf(w))
            p->trigger();
    }
};

// --- pages, sheets and dialogs ---

QString viewText(const QWidget* view, QAccessible::Text t)
{
    // Qt's lookup takes a non-const widget, hence the cast. A missing or invalid interface yields
    // empty text, so the name falls through to other sources.
    QAccessibleInterface* i = view ? QAccessible::queryAccessibleInterface(const_cast<QWidget*>(view)) : nullptr;
    return i && i->isValid() ? i->text(t) : QString();
}

// A page is a modal dialog named by its sheet's or dialog's title; a
// menu's page is the barrier that closes the menu.
class RouteAccessible : public ActingAccessible<VelmoraRoute> {
public:
    explicit RouteAccessible(VelmoraRoute* r)
        : ActingAccessible(r, r->options().barrierDismissible ? QAccessible::Pane : QAccessible::Dialog)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const VelmoraRoute* r = live();
        if (!r)
            return {};
        if (t == QAccessible::Name)
            return firstOf({r->accessibleName(), viewText(r->view(), t)});
        if (t == QAccessible::Description)
            return firstOf({r->accessibleDescription(), viewText(r->view(), t)});
        return ActingAccessible::text(t);
    }

    QAccessible::State state() const override
    {
        const VelmoraRoute* r = live();
        if (!r)
            return invalidState();
        QAccessible::State s = ActingAccessible::state();
        // A route is modal unless tapping its barrier dismisses it.
        s.modal = !r->options().barrierDismissible;
        return s;
    }

protected:
    QStringList ownActions() const override
    {
        const VelmoraRoute* r = live();
        // Only a dismissible route, such as a menu's barrier, offers a press, and pressing it
        // closes the route.
        return r && r->options().barrierDismissible ? QStringList{pressAction()} : QStringList{};
    }
    void run(VelmoraRoute* r, const QString&) override { r->close(); }
};

template <class Panel>
class PanelAccessible : public ControlAccessible<Panel> {
public:
    PanelAccessible(Panel* p, QAccessible::Role role) : ControlAccessible<Panel>(p, role) {}

    QString text(QAccessible::Text t) const override
    {
        const Panel* p = this->isValid() ? this->control() : nullptr;
        // The title and detail overloads are chosen by Panel type, so sheets and dialog panels
        // share this one template.
        if (p && t == QAccessible::Name)
            return firstOf({p->accessibleName(), title(p)});
        if (p && t == QAccessible::Description)
            return firstOf({p->accessibleDescription(), detail(p)});
        return ControlAccessible<Panel>::text(t);
    }

private:
    static QString title(const VelmoraSheet* s) { return s->config().title; }
    static QString detail(const VelmoraSheet* s) { return s->config().subtitle; }
    static QString title(const VelmoraDialogPanel* d) { return d->title(); }
    static QString detail(const VelmoraDialogPanel* d) { return d->message(); }
};

// --- menus ---

std::optional<PartFacts> menuEntryFacts(QWidget* owner, int index)
{
    auto* panel = qobject_cast<VelmoraMenuPanel*>(owner);
    if (!panel || index < 0 || index >= panel->items().size())
        return std::nullopt;
    const VelmoraMenuItem& item = panel->items().at(index);
    PartFacts f;
    // Separators are reported as disabled, so they never get a press.
    f.role = item.separator ? QAccessible::Separator : QAccessible::MenuItem;
    f.name = item.label;
    f.rect = panel->itemRect(index);
    f.state.disabled = item.separator || !item.enabled;
    // The highlighted entry is both focused and hot-tracked, which lets tools follow the keyboard
    // highlight.
    f.state.focused = panel->highlighted() == index;
    f.state.hotTracked = f.state.focused;
    f.state.invisible = !panel->isVisible();
    if (!f.state.disabled) {
        f.press = [p = QPointer<VelmoraMenuPanel>(panel), index] {
            if (p)
                p->choose(index);
        };
    }
    return f;
}

class MenuAccessible : public PartsAccessible<VelmoraMenuPanel> {
public:
    explicit MenuAccessible(VelmoraMenuPanel* p) : PartsAccessible(p, QAccessible::PopupMenu, menuEntryFacts) {}

    // A panel takes the keys while it is open; unnamed by its owner, it is
    // read as what it is.
    QString text(QAccessible::Text t) const override
    {
        const VelmoraMenuPanel* p = live();
        if (!p)
            return {};
        if (t == QAccessible::Name)
            return firstOf({p->accessibleName(), QStringLiteral("Menu")});
        return PartsAccessible::text(t);
    }

protected:
    int partCount(const VelmoraMenuPanel* p) const override { return int(p->items().size()); }
    int focusedPart(const VelmoraMenuPanel* p) const override { return p->highlighted(); }
};

// --- the factory ---

using Maker = QAccessibleInterface* (*)(QObject*);

template <class W, class I>
QAccessibleInterface* make(QObject* object)
{
    // The static cast relies on the class-name key: each maker is stored under its own widget
    // class's name.
    return new I(static_cast<W*>(object));
}

template <class W>
QString classOf()
{
    // Keys are meta-object class names. Qt asks the factory with the object's class name and then
    // each superclass name in turn, so a subclass without its own entry gets its nearest listed
    // ancestor's interface.
    return QString::fromLatin1(W::staticMetaObject.className());
}

const QHash<QString, Maker>& makers()
{
    // The table is built once, on first use, and shared by every later lookup.
    static const QHash<QString, Maker> all = {
        {classOf<VelmoraButton>(), make<VelmoraButton, ButtonAccessible>},
        {classOf<VelmoraSwitch>(),
         [](QObject* o) -> QAccessibleInterface* {
             // A switch is a toggle button: a button that stays checked.
             return new ToggleAccessible(static_cast<VelmoraSwitch*>(o), QAccessible::Button);
         }},
        {classOf<VelmoraCheckbox>(),
         [](QObject* o) -> QAccessibleInterface* {
             return new ToggleAccessible(static_cast<VelmoraCheckbox*>(o), QAccessible::CheckBox);
         }},
        {classOf<VelmoraSegmentedControl>(), make<VelmoraSegmentedControl, SegmentedAccessible>},
        {classOf<VelmoraSelectControl>(), make<VelmoraSelectControl, SelectAccessible>},
        {classOf<VelmoraTextField>(), make<VelmoraTextField, FieldAccessible<VelmoraTextField>>},
        {classOf<VelmoraSearchField>(), make<VelmoraSearchField, SearchFieldAccessible>},
        {classOf<VelmoraSidebar>(),
         [](QObject* o) -> QAccessibleInterface* {
             return new QAccessibleWidget(static_cast<QWidget*>(o), QAccessible::List);
         }},
        {classOf<VelmoraSidebarRow>(), make<VelmoraSidebarRow, RowAccessible<VelmoraSidebarRow>>},
        {classOf<VelmoraRow>(), make<VelmoraRow, RowAccessible<VelmoraRow>>},
        {classOf<VelmoraBanner>(), make<VelmoraBanner, BannerAccessible>},
        {classOf<VelmoraBadge>(), make<VelmoraBadge, BadgeAccessible>},
        {classOf<VelmoraRoute>(), make<VelmoraRoute, RouteAccessible>},
        {classOf<VelmoraSheet>(),
         [](QObject* o) -> QAccessibleInterface* {
             return new PanelAccessible<VelmoraSheet>(static_cast<VelmoraSheet*>(o), QAccessible::Pane);
         }},
        {classOf<VelmoraDialogPanel>(),
         [](QObject* o) -> QAccessibleInterface* {
             return new PanelAccessible<VelmoraDialogPanel>(static_cast<VelmoraDialogPanel*>(o),
                                                            QAccessible::AlertMessage);
         }},
        {classOf<VelmoraMenuPanel>(), make<VelmoraMenuPanel, MenuAccessible>},
    };
    return all;
}

QAccessibleInterface* kitFactory(const QString& className, QObject* object)
{
    // Objects that are not widgets are refused before any static cast to a widget class.
    if (!object || !object->isWidgetType())
        return nullptr;
    if (const Maker maker = makers().value(className))
        return maker(object);
    // A plain widget that VelmoraPressable makes clickable.
    if (className == QLatin1String("QWidget") && pressableOf(static_cast<QWidget*>(object)))
        return new PressableAccessible(static_cast<QWidget*>(object));
    // Returning null lets Qt fall back to its other factories or its default interfaces.
    return nullptr;
}

// The text of a label beside `widget` that has it as its buddy.
QString buddyLabel(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    if (!parent)
        return {};
    // Only direct children of the parent are searched; the first label whose buddy is this widget
    // names it, trimmed.
    for (const QLabel* label : parent->findChildren<const QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->buddy() == widget)
            return label->text().trimmed();
    }
    return {};
}

} // namespace

void install()
{
    // The static's initialiser runs once, so repeated calls never install the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(kitFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString formLabel(const QWidget* widget)
{
    if (!widget)
        return {};
    // Walks up from the widget to its window. A form row gives its label only when the step just
    // below it is the row's child; otherwise the result is empty. The walk stops at a route, so a
    // label outside the page never applies.
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (const auto* row = qobject_cast<const VelmoraFormRow*>(parent))
            return row->child() == w ? row->config().label : QString();
        if (qobject_cast<const VelmoraRoute*>(parent))
            break;
    }
    // Without a form row, a buddy label beside the widget is the last source of a name.
    return buddyLabel(widget);
}

QString fieldName(const QWidget* widget, const QString& fallback)
{
    if (!widget)
        return {};
    // The explicit accessible name wins, then the form label, then the caller's fallback.
    return firstOf({widget->accessibleName(), formLabel(widget), fallback});
}

void announce(QWidget* widget)
{
    if (!widget || !QAccessible::isActive())
        return;
    // Qt's bridge to the desktop drops alert events; it forwards a new name
    // and a widget that shows, on which tools read a notification out.
    QAccessibleEvent renamed(widget, QAccessible::NameChanged);
    // The name change is sent before the show event, so the new name is already in place when
    // tools read the notification.
    QAccessible::updateAccessibility(&renamed);
    QAccessibleEvent shown(widget, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void focusPart(QWidget* control, int index)
{
    if (!control || index < 0 || !QAccessible::isActive())
        return;
    QAccessibleEvent event(control, QAccessible::Focus);
    // The child index makes tools move focus to that painted part rather than to the control as a
    // whole.
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

void renameFields(QWidget* root)
{
    if (!root)
        return;
    // The root itself and every descendant field have nameEditor called on them, whichever of the
    // two field types they are.
    if (auto* field = qobject_cast<VelmoraTextField*>(root))
        field->nameEditor();
    if (auto* search = qobject_cast<VelmoraSearchField*>(root))
        search->nameEditor();
    for (VelmoraTextField* field : root->findChildren<VelmoraTextField*>())
        field->nameEditor();
    for (VelmoraSearchField* search : root->findChildren<VelmoraSearchField*>())
        search->nameEditor();
}

} // namespace quillane::kitaccess
