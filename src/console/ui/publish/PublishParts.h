#pragma once
// The small building blocks the publish views share: wrapping texts and
// banners, rows and columns, the bordered box, the clickable row, the frame
// of a tab (a placeholder or a scrolling column) and the keeping of parts
// that are shown only under a condition.

#include "kit/Badge.h"
#include "kit/Text.h"
#include "kit/Tokens.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>

#include <google/protobuf/repeated_ptr_field.h>

class QVBoxLayout;

namespace quillane {

class PublishStore;
class VelmoraEmpty;
class VelmoraScrollArea;

namespace publish {

// Padding inside a line of a section box, and inside a card.
inline constexpr QMargins lineMargins = tokens::screen::bar;
inline constexpr QMargins cardMargins = tokens::screen::card;

// A word-wrapping label; `name` becomes its identifier.
VelmoraLabel* text(const QString& value, VelmoraTextRecipe recipe = {}, const QString& name = {});
VelmoraTextRecipe semibold(std::optional<VelmoraRole> color = {});
VelmoraBanner* banner(const QString& value, VelmoraTone tone, const QString& name = {});

// `widgets` side by side; the one at `stretchIndex` takes the spare width,
// or a stretch at the end does.
QWidget* row(const QList<QWidget*>& widgets, int stretchIndex = -1, int spacing = tokens::space::regular);
QWidget* column(const QList<QWidget*>& widgets, int spacing = tokens::space::small, QMargins margins = {});
// `widget` alone, inside `margins`: a line of a section box.
QWidget* padded(QWidget* widget, QMargins margins = lineMargins);

// A column in a 1 px rounded border.
class BorderBox : public QWidget {
public:
    BorderBox();

    void add(QWidget* widget);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A row that runs an action on a click anywhere in it, or on Space, Return
// or Enter while it holds the focus (a Tab stop, ringed inside its edge).
QWidget* pressableRow(std::function<void()> action);

QStringList names(const google::protobuf::RepeatedPtrField<std::string>& list);

// Takes `widget` out of the tree at once (so that nothing finds it by its
// identifier) and deletes it later (a handler of its own may be running).
void drop(QWidget* widget);

// A part shown only under a condition: made on the first refresh that wants
// it, kept while it is wanted, dropped when it is not. Returns the part, or
// null when not wanted.
template <class W, class Make>
W* partIf(bool wanted, QPointer<W>& slot, Make make)
{
    if (!wanted) {
        drop(slot);
        slot = nullptr;
        return nullptr;
    }
    if (!slot)
        slot = make();
    return slot;
}

// A banner shown while `value` holds a text, in `tone`.
VelmoraBanner* bannerIf(const std::optional<QString>& value, QPointer<VelmoraBanner>& slot, VelmoraTone tone,
                        const QString& name);

// What every tab of the screen shows: a centred placeholder while the store
// has nothing to show, else a padded scrolling column of parts. Both are
// made once; the tab switches between them and hands the column its parts.
class TabFrame {
public:
    explicit TabFrame(QWidget* owner);

    // The placeholder while `store` holds nothing to show: the store's error,
    // else `waiting` with a spinner.
    void showWaiting(const PublishStore* store, const QString& waiting);
    // The column holds exactly `parts`, in order; parts it held before and
    // not now are deleted later.
    void showParts(const QList<QWidget*>& parts);
    // Neither: the tab has no store.
    void hideParts();

    // Gives a part that the tab keeps to the column before it is first
    // shown there, so that it has an owner from the start.
    template <class W>
    W* keep(W* part)
    {
        part->setParent(m_partsBox);
        return part;
    }

    VelmoraScrollArea* scroll() const { return m_scroll; }
    VelmoraEmpty* placeholder() const { return m_empty; }

private:
    QVBoxLayout* m_layout;
    QWidget* m_placeholderBox = nullptr;
    VelmoraEmpty* m_empty = nullptr;
    VelmoraScrollArea* m_scroll;
    QWidget* m_partsBox;
    QVBoxLayout* m_parts;
    QList<QPointer<QWidget>> m_held;
};

} // namespace publish

} // namespace quillane
