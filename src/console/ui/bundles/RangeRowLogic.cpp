/*
 * Turns the range row's two texts into an evaluation, then derives the preview line and the
 * capacity text from that evaluation alone. evaluateRangeFields is the only step that reads the
 * fields or asks the store to check a range.
 */
#include "console/ui/bundles/RangeRowLogic.h"

#include "console/ui/widgets/Format.h"

namespace quillane {

RangeEvaluation evaluateRangeFields(const CatalogStore& store, const cv1::Bundle& bundle, QStringView startText,
                                    QStringView sizeText, bool moveChannels)
{
    const RangeFields fields = parseRangeFields(startText, sizeText);
    RangeEvaluation result;
    result.start = fields.start;
    result.end = fields.end;
    // The start is judged before the size. With both fields unreadable, only the start's message
    // shows, and `check` stays empty, so canApply is false.
    if (!fields.start) {
        result.error = QStringLiteral("Enter the first number, from 1 to 9999.");
    } else if (!fields.end) {
        result.error = QStringLiteral("The size is a whole number of 1 or more; leave it empty for open ended.");
    } else {
        result.check = store.checkRange(bundle, *fields.start, *fields.end, moveChannels);
    }
    return result;
}

RangePreview rangePreview(const std::optional<QString>& serverMessage, const RangeEvaluation& evaluation)
{
    if (serverMessage)
        return {*serverMessage, VelmoraRole::danger};
    if (evaluation.error)
        return {*evaluation.error, VelmoraRole::danger};
    if (!evaluation.check)
        return {};
    const RangeCheck& check = *evaluation.check;
    if (check.problem() != RangeProblem::none)
        return {check.message(), VelmoraRole::danger};
    return {check.summary(), check.unchanged() ? VelmoraRole::textSecondary : VelmoraRole::success};
}

QString capacityText(const CatalogStore& store, const cv1::Bundle& bundle, const RangeEvaluation& evaluation)
{
    const qint64 used = store.numberedCount(bundle);
    // When either field does not read, both bounds come from the stored bundle, never one typed
    // and one stored.
    const bool fieldsRead = evaluation.start && evaluation.end;
    const qint64 start = fieldsRead ? *evaluation.start : bundle.lcn_start();
    const qint64 end = fieldsRead ? *evaluation.end : bundle.lcn_end();
    if (end == 0)
        return formatCount(used) + QStringLiteral(" used, open ended");
    // For example, start 101 and end 200 give 200 - 101 + 1 = 100, so "3 used of 100".
    return formatCount(used) + QStringLiteral(" used of ") + formatCount(end - start + 1);
}

} // namespace quillane
