#pragma once
// The rules of the data table as plain values and functions: the ordered
// key set it reports, sort keys and their comparison, the stable sort, the
// header click, the column widths, and `VelmoraTableCore`, which answers
// clicks, keys and secondary clicks with effects.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace quillane {

// A set of row keys that remembers its order: a toggle appends or removes,
// a range lists rows in shown order. Lookups are hashed, by a table made on
// the first look-up and shared by the copies made before it, so that a
// selection of every row that nothing looks into costs no hashing. Copies
// are cheap (implicitly shared).
class VelmoraKeySet {
public:
    VelmoraKeySet() = default;
    VelmoraKeySet(std::initializer_list<QString> keys);
    // Keeps the first of duplicate keys.
    explicit VelmoraKeySet(const QStringList& keys);
    // `keys`, which the caller knows to be distinct (a table's shown rows):
    // the list is shared as it is and nothing is hashed until a look-up.
    static VelmoraKeySet ofDistinct(const QStringList& keys);

    bool contains(const QString& key) const;
    bool isEmpty() const { return m_keys.isEmpty(); }
    qsizetype size() const { return m_keys.size(); }
    const QStringList& keys() const { return m_keys; }
    // Whether the set holds the very list `keys` (made from it with its
    // order, and sharing it): then it holds every key of `keys`, answered
    // without a look-up.
    bool isAllOf(const QStringList& keys) const
    {
        return m_keys.size() == keys.size() && m_keys.constData() == keys.constData();
    }

    // Appends `key` when absent; returns whether it was added.
    bool insert(const QString& key);
    // Removes `key` when present; returns whether it was removed.
    bool remove(const QString& key);

    friend bool operator==(const VelmoraKeySet& a, const VelmoraKeySet& b) { return a.m_keys == b.m_keys; }

private:
    struct Lookup {
        QSet<QString> keys;
        bool made = false;
    };
    // The lookup made when absent, for this set's own changes: a copy
    // that shares it gets one of its own first.
    QSet<QString>& ownLookup();
    const QSet<QString>& lookup() const;

    QStringList m_keys;
    // Null for an empty set that was never changed.
    std::shared_ptr<Lookup> m_lookup;
};

// A record's sort key. Numbers compare numerically (64-bit integers never
// through a double); everything else compares as lower-cased text, code
// unit by code unit (a bool as "false" or "true", no value as "").
using VelmoraSortKey = std::variant<std::monostate, bool, qint64, double, QString>;

// Negative when `a` sorts before `b`, zero when they are equal.
int velmoraCompareKeys(const VelmoraSortKey& a, const VelmoraSortKey& b);

// Positions of `keys` in sorted order; records whose keys are equal keep
// their order in both directions.
QList<int> velmoraSortedOrder(const std::vector<VelmoraSortKey>& keys, bool ascending);

// `velmoraSortedOrder` that skips the sort when the keys and direction are
// those of the last call: a configure that only changes the selection then
// costs one pass over the keys, not a sort.
class VelmoraSortedOrderCache {
public:
    const QList<int>& order(std::vector<VelmoraSortKey> keys, bool ascending);

private:
    std::vector<VelmoraSortKey> m_keys;
    bool m_ascending = true;
    bool m_valid = false;
    QList<int> m_order;
};

struct VelmoraSortState {
    QString column{};
    bool ascending = true;
    friend bool operator==(const VelmoraSortState&, const VelmoraSortState&) = default;
};

// A click on the header of `column`: the sort column flips its direction,
// another sortable column becomes the sort column ascending; a column that
// cannot sort changes nothing.
VelmoraSortState velmoraSortBy(const VelmoraSortState& state, const QString& column, bool sortable);

// Widths of columns that are either `fixed` or share the rest of `width`
// by their `flex`; they add up to `width` when any column is flexible. A
// flexible column whose share would fall below its `minimum` keeps its
// minimum and the others share what is left, so the widths may add up to
// more than `width` (the table then scrolls sideways).
//
// A flexible column may also say how wide its content is (`content`, 0:
// not known). No column is then cut while another has room to spare: with
// room for every column's content, none gets less than its content and the
// rest is shared by flex among those whose share is larger; without it,
// none gets more than its content (nor less than its minimum) and the
// columns still short share what is left by flex.
struct VelmoraColumnSize {
    std::optional<int> fixed{};
    int flex = 1;
    int minimum = 0; // flexible columns only
    int content = 0; // flexible columns only: the width that shows all of it
};
QList<int> velmoraColumnWidths(const QList<VelmoraColumnSize>& columns, int width);
// The width under which some column is narrower than it wants: the fixed
// widths and the flexible columns' minimums.
int velmoraColumnsMinimumWidth(const QList<VelmoraColumnSize>& columns);
// The width under which some column's content is cut: the fixed widths and
// the flexible columns' content (their minimum where that is wider).
int velmoraColumnsFittingWidth(const QList<VelmoraColumnSize>& columns);

// Selection, anchor and cursor of a table, answered from explicit input.
// Positions count shown rows from 0.
class VelmoraTableCore {
public:
    struct Modifiers {
        bool shift = false;
        bool command = false; // Command or Control: they act alike
    };

    struct Effect {
        std::optional<VelmoraKeySet> report{}; // the selection to report
        int open = -1;                         // shown position to open
        int reveal = -1;                       // shown position to scroll into view
        bool handled = false;                  // the key was used
        std::optional<VelmoraKeySet> menuKeys{}; // the keys a row menu acts on
        friend bool operator==(const Effect&, const Effect&) = default;
    };

    // Clicks on the same row less than this apart make a double click.
    static constexpr qint64 doubleClickMs = 350;

    // The shown rows (their keys in shown order) and the selection as the
    // owner last gave it.
    void setShown(const QStringList& keys);
    void setSelection(const VelmoraKeySet& selection) { m_selection = selection; }
    void setMultiSelect(bool multi) { m_multi = multi; }

    const QStringList& shown() const { return m_shown; }
    const VelmoraKeySet& selection() const { return m_selection; }
    // Position of `key` among the shown rows, or -1.
    int position(const QString& key) const;
    // Whether the row at `position`, or of `key`, is selected. With every
    // shown row selected (Ctrl+A) no key is looked up in the selection.
    bool isSelected(int position) const;
    bool isSelected(const QString& key) const;

    std::optional<QString> anchor;
    std::optional<QString> cursor;

    // The current position for keys: the cursor's row, else the first
    // shown selected row, else -1.
    int current() const;

    // A primary click (or the second press of a double click) at `index`,
    // at `timeMs` on any steady clock.
    Effect click(int index, Modifiers modifiers, qint64 timeMs);
    // A key press or repeat (Qt key code).
    Effect key(int key, Modifiers modifiers);
    // A secondary click at `index`: selects an unselected row alone first.
    Effect secondaryClick(int index);

private:
    VelmoraKeySet range(int from, int to) const;
    const QHash<QString, int>& positions() const;

    QStringList m_shown;
    // Made on the first look-up after setShown: a search keystroke that
    // shows other rows then hashes no keys unless something asks.
    mutable QHash<QString, int> m_positions;
    mutable bool m_positionsMade = false;
    VelmoraKeySet m_selection;
    bool m_multi = false;
    // Time of the last click per row (a third click starts afresh).
    QHash<QString, qint64> m_lastClick;
};

} // namespace quillane
