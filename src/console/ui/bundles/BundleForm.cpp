/*
 * Turns the bundle sheet's text fields into a range hint and a checked save record. readBounds
 * reads the range fields the same way for the hint and for the save. The store's range check
 * decides range problems: field and overlap problems block a save, while an outside range only
 * warns. checkBundleSave runs its checks in a fixed order and returns the first failure's text, or
 * else a record built on a copy of the stored bundle.
 */
#include "console/ui/bundles/BundleForm.h"

#include "console/state/NumberParsing.h"
#include "console/ui/widgets/Format.h"

#include <QRegularExpression>

namespace quillane {

namespace {

// The range fields read as the hint and the save read them: the end is 0
// when its field is empty; none where a field does not read.
struct RangeBounds {
    std::optional<qint64> start;
    std::optional<qint64> end;
};

// For example, ("10", "") gives start 10 and end 0, the open end. An end that readWholeNumber
// cannot read gives no end at all.
RangeBounds readBounds(const QString& startText, const QString& endText)
{
    RangeBounds bounds;
    bounds.start = readWholeNumber(startText);
    bounds.end = endText.trimmed().isEmpty() ? std::optional<qint64>(0) : readWholeNumber(endText);
    return bounds;
}

// An outside range is not listed here, so it passes a save and only shows the warning hint.
bool blocksSave(RangeProblem problem)
{
    return problem == RangeProblem::field || problem == RangeProblem::overlap;
}

const QRegularExpression& idPattern()
{
    // A lower-case letter followed by up to 23 lower-case letters, digits or "-", so from 1 to 24
    // characters. The expression is compiled once.
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9-]{0,23}$"));
    return pattern;
}

} // namespace

// For example, an unknown kind number such as 99 shows and saves as Base.
cv1::BundleKind shownKind(int kind)
{
    switch (kind) {
    case cv1::BUNDLE_KIND_BASE:
    case cv1::BUNDLE_KIND_ADDON:
    case cv1::BUNDLE_KIND_FILMS:
        return cv1::BundleKind(kind);
    default:
        return cv1::BUNDLE_KIND_BASE;
    }
}

BundleFormFields bundleFormFields(const std::optional<cv1::Bundle>& bundle)
{
    BundleFormFields fields;
    if (!bundle)
        return fields;
    fields.id = qs(bundle->id());
    fields.label = qs(bundle->label());
    fields.kind = shownKind(bundle->kind());
    fields.start = QString::number(bundle->lcn_start());
    fields.end = QString::number(bundle->lcn_end());
    // A zero price leaves the field empty rather than showing an amount of zero.
    fields.price = bundle->price_centavos() != 0 ? editPhp(bundle->price_centavos()) : QString();
    fields.note = qs(bundle->key_group_note());
    return fields;
}

std::optional<RangeHint> bundleRangeHint(const CatalogStore& store, const std::optional<cv1::Bundle>& bundle,
                                         const QString& startText, const QString& endText)
{
    const RangeBounds bounds = readBounds(startText, endText);
    // With a bound that does not read, there is no hint; the save reports it instead.
    if (!bounds.start || !bounds.end)
        return std::nullopt;
    const RangeCheck check = store.checkRange(bundle, *bounds.start, *bounds.end, false);
    if (blocksSave(check.problem()))
        return RangeHint{check.message(), VelmoraTone::danger};
    if (check.problem() == RangeProblem::outside) {
        return RangeHint{check.message()
                             + QStringLiteral(". Use \"Starts at\" on the board to move the channels with the range."),
                         VelmoraTone::warning};
    }
    return std::nullopt;
}

BundleSaveCheck checkBundleSave(const CatalogStore& store, const std::optional<cv1::Bundle>& bundle,
                                const BundleFormFields& fields)
{
    const auto refuse = [](const QString& text) { return BundleSaveCheck{text, {}}; };
    const std::optional<qint64> price = parsePhp(fields.price);
    const RangeBounds bounds = readBounds(fields.start, fields.end);
    const QString id = fields.id.trimmed();
    // Only a new bundle's id is checked. An existing bundle keeps its stored id through CopyFrom
    // below, and the field is not read.
    if (!bundle && !idPattern().match(id).hasMatch()) {
        return refuse(QStringLiteral(
            "The id is lower-case letters, digits and \"-\", starting with a letter (for example b5)."));
    }
    const QString label = fields.label.trimmed();
    if (label.isEmpty())
        return refuse(QStringLiteral("A label is required."));
    // For example, start 10 with end 5 is refused, start 10 with end 0 is accepted as open ended,
    // and start 0 is refused.
    if (!bounds.start || *bounds.start <= 0 || !bounds.end || (*bounds.end != 0 && *bounds.end < *bounds.start)) {
        return refuse(
            QStringLiteral("The LCN range needs a start and an end at or after it (end 0 or empty = open ended)."));
    }
    const RangeCheck check = store.checkRange(bundle, *bounds.start, *bounds.end, false);
    if (blocksSave(check.problem()))
        return refuse(check.message());
    // The price is parsed first but refused only here, so a label or range error is reported
    // before a bad price.
    if (!price)
        return refuse(QStringLiteral("The price must be an amount like 129.00."));

    BundleSaveCheck result;
    // The copy keeps every stored field the form does not set.
    if (bundle)
        result.record.CopyFrom(*bundle);
    else
        result.record.set_id(utf8(id));
    result.record.set_label(utf8(label));
    result.record.set_kind(shownKind(fields.kind));
    // The range check has held both bounds to 1..9999, so they fit the wire.
    result.record.set_lcn_start(qint32(*bounds.start));
    result.record.set_lcn_end(qint32(*bounds.end));
    result.record.set_price_centavos(*price);
    result.record.set_key_group_note(utf8(fields.note.trimmed()));
    return result;
}

} // namespace quillane
