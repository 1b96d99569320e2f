#include "kit/TableCore.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillane {

// --- key set ---

VelmoraKeySet::VelmoraKeySet(std::initializer_list<QString> keys)
{
    for (const QString& key : keys)
        insert(key);
}

VelmoraKeySet::VelmoraKeySet(const QStringList& keys) : m_lookup(std::make_shared<Lookup>())
{
    QSet<QString>& lookup = m_lookup->keys;
    m_lookup->made = true;
    lookup.reserve(keys.size());
    for (const QString& key : keys)
        lookup.insert(key);
    // Distinct keys (every row of a table) share the list as it is; only
    // duplicates make a list of their own.
    if (lookup.size() == keys.size()) {
        m_keys = keys;
        return;
    }
    QSet<QString> seen;
    seen.reserve(lookup.size());
    m_keys.reserve(lookup.size());
    for (const QString& key : keys) {
        const qsizetype before = seen.size();
        seen.insert(key);
        if (seen.size() != before)
            m_keys.append(key);
    }
}

VelmoraKeySet VelmoraKeySet::ofDistinct(const QStringList& keys)
{
    VelmoraKeySet set;
    set.m_keys = keys;
    set.m_lookup = std::make_shared<Lookup>();
    return set;
}

const QSet<QString>& VelmoraKeySet::lookup() const
{
    static const QSet<QString> none;
    if (!m_lookup)
        return none;
    if (!m_lookup->made) {
        m_lookup->keys.reserve(m_keys.size());
        for (const QString& key : m_keys)
            m_lookup->keys.insert(key);
        m_lookup->made = true;
    }
    return m_lookup->keys;
}

QSet<QString>& VelmoraKeySet::ownLookup()
{
    if (!m_lookup || m_lookup.use_count() > 1) {
        auto own = std::make_shared<Lookup>();
        own->keys = lookup();
        own->made = true;
        m_lookup = std::move(own);
    } else {
        lookup();
    }
    return m_lookup->keys;
}

bool VelmoraKeySet::contains(const QString& key) const
{
    return !m_keys.isEmpty() && lookup().contains(key);
}

bool VelmoraKeySet::insert(const QString& key)
{
    if (contains(key))
        return false;
    ownLookup().insert(key);
    m_keys.append(key);
    return true;
}

bool VelmoraKeySet::remove(const QString& key)
{
    if (!contains(key))
        return false;
    ownLookup().remove(key);
    m_keys.removeOne(key);
    return true;
}

// --- sort keys ---

namespace {

int sign(auto a, auto b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A sort key made ready for many comparisons: text lower-cased once, into
// one shared buffer (sorting touches the texts in random order, so keeping
// them together keeps them in the cache).
struct Prepared {
    enum Kind { integer, real, text } kind = text;
    qint64 i = 0;
    double d = 0;
    qsizetype offset = 0; // text: where it starts in the buffer
    qsizetype length = 0;
};

class PreparedKeys {
public:
    explicit PreparedKeys(qsizetype count) { m_keys.reserve(size_t(count)); }

    void add(const VelmoraSortKey& key)
    {
        Prepared p;
        if (const auto* i = std::get_if<qint64>(&key)) {
            p.kind = Prepared::integer;
            p.i = *i;
        } else if (const auto* d = std::get_if<double>(&key)) {
            p.kind = Prepared::real;
            p.d = *d;
        } else if (const auto* b = std::get_if<bool>(&key)) {
            appendText(p, *b ? QStringLiteral("true") : QStringLiteral("false"));
        } else if (const auto* s = std::get_if<QString>(&key)) {
            appendLowered(p, *s);
        }
        m_keys.push_back(p);
    }

    int compare(int a, int b) const { return compare(m_keys[size_t(a)], m_keys[size_t(b)]); }

    // Whether the keys are all numbers or all texts. Numbers against texts
    // compare as text, which is not transitive across the two, so only then
    // do pairs of neighbours tell the whole order.
    bool oneKind() const
    {
        return std::all_of(m_keys.begin(), m_keys.end(), [](const Prepared& p) { return p.kind == Prepared::text; })
            || std::none_of(m_keys.begin(), m_keys.end(), [](const Prepared& p) { return p.kind == Prepared::text; });
    }

private:
    QStringView text(const Prepared& p) const { return QStringView(m_text).mid(p.offset, p.length); }

    void appendText(Prepared& p, const QString& text)
    {
        p.offset = m_text.size();
        p.length = text.size();
        m_text += text;
    }

    void appendLowered(Prepared& p, const QString& s)
    {
        // ASCII lower-cases by table; anything else through Qt's
        // locale-independent Unicode case mapping (which may change length).
        for (QChar c : s) {
            if (c.unicode() >= 0x80) {
                appendText(p, s.toLower());
                return;
            }
        }
        p.offset = m_text.size();
        p.length = s.size();
        for (QChar c : s) {
            const char16_t u = c.unicode();
            m_text += QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
        }
    }

    int compare(const Prepared& a, const Prepared& b) const
    {
        const bool aNumber = a.kind != Prepared::text;
        const bool bNumber = b.kind != Prepared::text;
        if (aNumber && bNumber)
            return compareNumbers(a, b);
        if (!aNumber && !bNumber)
            return compareTexts(text(a), text(b));
        const QString at = aNumber ? numberText(a) : text(a).toString();
        const QString bt = bNumber ? numberText(b) : text(b).toString();
        return compareTexts(at, bt);
    }

    static QString numberText(const Prepared& p)
    {
        return p.kind == Prepared::integer ? QString::number(p.i)
                                           : QString::number(p.d, 'g', QLocale::FloatingPointShortest).toLower();
    }

    // An integer against a double, exactly: the integer never goes through
    // a double, where values above 2^53 lose their last digits.
    static int compareExact(qint64 i, double d)
    {
        if (std::isnan(d))
            return -1; // NaN after every number
        constexpr double two63 = 9223372036854775808.0;
        if (d >= two63)
            return -1;
        if (d < -two63)
            return 1;
        const double whole = std::trunc(d);
        const auto w = static_cast<qint64>(whole);
        if (i != w)
            return i < w ? -1 : 1;
        const double rest = d - whole;
        return rest > 0 ? -1 : (rest < 0 ? 1 : 0);
    }

    static int compareNumbers(const Prepared& a, const Prepared& b)
    {
        if (a.kind == Prepared::integer && b.kind == Prepared::integer)
            return sign(a.i, b.i);
        if (a.kind == Prepared::real && b.kind == Prepared::real) {
            if (std::isnan(a.d) || std::isnan(b.d))
                return sign(std::isnan(a.d), std::isnan(b.d));
            return sign(a.d, b.d);
        }
        return a.kind == Prepared::integer ? compareExact(a.i, b.d) : -compareExact(b.i, a.d);
    }

    // Code unit by code unit, never locale-aware; the first differing unit
    // decides, else the shorter text comes first.
    static int compareTexts(QStringView a, QStringView b)
    {
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i) {
            if (a[i] != b[i])
                return a[i].unicode() < b[i].unicode() ? -1 : 1;
        }
        return sign(a.size(), b.size());
    }

    std::vector<Prepared> m_keys;
    QString m_text;
};

} // namespace

int velmoraCompareKeys(const VelmoraSortKey& a, const VelmoraSortKey& b)
{
    PreparedKeys keys(2);
    keys.add(a);
    keys.add(b);
    return keys.compare(0, 1);
}

QList<int> velmoraSortedOrder(const std::vector<VelmoraSortKey>& keys, bool ascending)
{
    PreparedKeys prepared(qsizetype(keys.size()));
    for (const VelmoraSortKey& key : keys)
        prepared.add(key);
    QList<int> order(qsizetype(keys.size()));
    for (int i = 0; i < int(order.size()); ++i)
        order[i] = i;
    // Records often come in the order they are shown (a filtered list keeps
    // its source's order): one pass over neighbours finds that, and the
    // stable sort would leave them where they are.
    if (prepared.oneKind()) {
        bool inOrder = true;
        for (int i = 0; i + 1 < int(order.size()) && inOrder; ++i)
            inOrder = ascending ? prepared.compare(i, i + 1) <= 0 : prepared.compare(i, i + 1) >= 0;
        if (inOrder)
            return order;
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return ascending ? prepared.compare(a, b) < 0 : prepared.compare(b, a) < 0;
    });
    return order;
}

const QList<int>& VelmoraSortedOrderCache::order(std::vector<VelmoraSortKey> keys, bool ascending)
{
    // Equal keys at every position sort the same way: the sort is stable.
    if (!m_valid || ascending != m_ascending || keys != m_keys) {
        m_order = velmoraSortedOrder(keys, ascending);
        m_keys = std::move(keys);
        m_ascending = ascending;
        m_valid = true;
    }
    return m_order;
}

VelmoraSortState velmoraSortBy(const VelmoraSortState& state, const QString& column, bool sortable)
{
    if (!sortable)
        return state;
    if (state.column == column)
        return {column, !state.ascending};
    return {column, true};
}

namespace {

// The width a flexible column asks for: its content, never below its minimum.
int wanted(const VelmoraColumnSize& c)
{
    return std::max(c.minimum, c.content);
}

} // namespace

QList<int> velmoraColumnWidths(const QList<VelmoraColumnSize>& columns, int width)
{
    int fixed = 0;
    qint64 wantedTotal = 0;
    for (const VelmoraColumnSize& c : columns) {
        fixed += c.fixed.value_or(0);
        if (!c.fixed)
            wantedTotal += wanted(c);
    }
    const int room = std::max(0, width - fixed);
    // Each flexible column's bounds: with room for all content, from its
    // content up; without, from its minimum up to its content.
    const bool allFit = room >= wantedTotal;
    const auto lower = [&](const VelmoraColumnSize& c) { return allFit ? wanted(c) : c.minimum; };
    const auto upper = [&](const VelmoraColumnSize& c) { return allFit ? std::numeric_limits<int>::max() : wanted(c); };
    // The shares by flex, with the columns whose share falls outside their
    // bounds held at the bound, found one round at a time: in each round
    // the side that is off by more is held (holding a column at its lower
    // bound leaves less for the others, at its upper bound more).
    QList<std::optional<int>> held(columns.size());
    int free = 0;
    qint64 totalFlex = 0;
    for (bool changed = true; changed;) {
        changed = false;
        free = room;
        totalFlex = 0;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns[i].fixed)
                continue;
            if (held[i])
                free -= *held[i];
            else
                totalFlex += std::max(0, columns[i].flex);
        }
        free = std::max(0, free);
        qint64 under = 0, over = 0; // how far the shares fall outside
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const VelmoraColumnSize& c = columns[i];
            if (c.fixed || held[i])
                continue;
            const double share = totalFlex == 0 ? 0 : double(free) * std::max(0, c.flex) / double(totalFlex);
            if (share < lower(c))
                under += qint64(std::ceil(lower(c) - share));
            else if (share > upper(c))
                over += qint64(std::ceil(share - upper(c)));
        }
        if (under == 0 && over == 0)
            break;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const VelmoraColumnSize& c = columns[i];
            if (c.fixed || held[i])
                continue;
            const double share = totalFlex == 0 ? 0 : double(free) * std::max(0, c.flex) / double(totalFlex);
            if (under >= over && share < lower(c))
                held[i] = lower(c);
            else if (under < over && share > upper(c))
                held[i] = upper(c);
            else
                continue;
            changed = true;
        }
    }
    QList<int> out;
    out.reserve(columns.size());
    qint64 flexSoFar = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const VelmoraColumnSize& c = columns[i];
        if (c.fixed) {
            out.append(*c.fixed);
        } else if (held[i]) {
            out.append(*held[i]);
        } else if (totalFlex == 0) {
            out.append(0);
        } else {
            // Cumulative rounding: the shares add up to exactly `free`.
            const int before = int(qint64(free) * flexSoFar / totalFlex);
            flexSoFar += std::max(0, c.flex);
            out.append(int(qint64(free) * flexSoFar / totalFlex) - before);
        }
    }
    return out;
}

int velmoraColumnsMinimumWidth(const QList<VelmoraColumnSize>& columns)
{
    int sum = 0;
    for (const VelmoraColumnSize& c : columns)
        sum += c.fixed ? *c.fixed : std::max(0, c.minimum);
    return sum;
}

int velmoraColumnsFittingWidth(const QList<VelmoraColumnSize>& columns)
{
    qint64 sum = 0;
    for (const VelmoraColumnSize& c : columns)
        sum += c.fixed ? *c.fixed : std::max(0, wanted(c));
    return int(std::min<qint64>(sum, std::numeric_limits<int>::max()));
}

// --- core ---

void VelmoraTableCore::setShown(const QStringList& keys)
{
    m_shown = keys;
    m_positions.clear();
    m_positionsMade = false;
}

const QHash<QString, int>& VelmoraTableCore::positions() const
{
    if (!m_positionsMade) {
        m_positions.reserve(m_shown.size());
        for (int i = 0; i < int(m_shown.size()); ++i)
            m_positions.insert(m_shown.at(i), i);
        m_positionsMade = true;
    }
    return m_positions;
}

int VelmoraTableCore::position(const QString& key) const
{
    return positions().value(key, -1);
}

bool VelmoraTableCore::isSelected(int position) const
{
    if (position < 0 || position >= int(m_shown.size()))
        return false;
    return m_selection.isAllOf(m_shown) || m_selection.contains(m_shown.at(position));
}

bool VelmoraTableCore::isSelected(const QString& key) const
{
    return m_selection.isAllOf(m_shown) ? position(key) >= 0 : m_selection.contains(key);
}

int VelmoraTableCore::current() const
{
    if (cursor) {
        const int at = position(*cursor);
        if (at >= 0)
            return at;
    }
    int first = -1;
    for (const QString& key : m_selection.keys()) {
        const int at = position(key);
        if (at >= 0 && (first < 0 || at < first))
            first = at;
    }
    return first;
}

VelmoraKeySet VelmoraTableCore::range(int from, int to) const
{
    // Rows with distinct keys (as the position of each tells, once made)
    // give a set that hashes nothing until asked: Ctrl+A on thousands of
    // rows then shares the shown list as it is.
    const QStringList keys = m_shown.mid(from, to - from + 1);
    return positions().size() == m_shown.size() ? VelmoraKeySet::ofDistinct(keys) : VelmoraKeySet(keys);
}

VelmoraTableCore::Effect VelmoraTableCore::click(int index, Modifiers modifiers, qint64 timeMs)
{
    Effect e;
    if (index < 0 || index >= int(m_shown.size()))
        return e;
    const QString k = m_shown.at(index);
    if (m_multi && modifiers.command) {
        VelmoraKeySet next = m_selection;
        if (!next.remove(k))
            next.insert(k);
        e.report = next;
        anchor = k;
        cursor = k;
    } else {
        bool ranged = false;
        bool keepAnchor = false;
        if (m_multi && modifiers.shift && anchor) {
            const int a = position(*anchor);
            if (a >= 0) {
                e.report = range(std::min(a, index), std::max(a, index));
                ranged = true;
            } else {
                keepAnchor = true; // filtered away: kept for later
            }
        }
        if (!ranged) {
            if (!keepAnchor)
                anchor = k;
            e.report = VelmoraKeySet{k};
        }
        cursor = k;
    }
    // Double click: forget clicks that are too old, then look for this row's.
    m_lastClick.removeIf([timeMs](const auto& it) {
        return timeMs < it.value() || timeMs - it.value() >= doubleClickMs;
    });
    if (m_lastClick.contains(k)) {
        m_lastClick.remove(k);
        e.open = index;
    } else {
        m_lastClick.insert(k, timeMs);
    }
    return e;
}

VelmoraTableCore::Effect VelmoraTableCore::key(int key, Modifiers modifiers)
{
    Effect e;
    const int n = int(m_shown.size());
    if (n == 0)
        return e;
    const int c = current();
    std::optional<int> target;
    switch (key) {
    case Qt::Key_Down: target = c + 1; break;
    case Qt::Key_Up: target = c <= 0 ? 0 : c - 1; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = n - 1; break;
    case Qt::Key_PageDown: target = c + 10; break;
    case Qt::Key_PageUp: target = c - 10; break;
    default: break;
    }
    if (target) {
        const int t = std::clamp(*target, 0, n - 1);
        const QString k = m_shown.at(t);
        if (m_multi && modifiers.shift && anchor) {
            const int a = position(*anchor);
            e.report = range(std::max(0, std::min(a, t)), std::max(a, t));
        } else {
            anchor = k;
            e.report = VelmoraKeySet{k};
        }
        cursor = k;
        e.reveal = t;
        e.handled = true;
        return e;
    }
    if (m_multi && modifiers.command && key == Qt::Key_A) {
        e.report = range(0, n - 1);
        e.handled = true;
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && c >= 0) {
        e.open = c;
        e.handled = true;
    }
    return e;
}

VelmoraTableCore::Effect VelmoraTableCore::secondaryClick(int index)
{
    Effect e;
    if (index < 0 || index >= int(m_shown.size()))
        return e;
    const QString k = m_shown.at(index);
    if (m_selection.contains(k)) {
        e.menuKeys = m_selection;
    } else {
        anchor = k;
        e.report = VelmoraKeySet{k};
        e.menuKeys = e.report;
    }
    return e;
}

} // namespace quillane
