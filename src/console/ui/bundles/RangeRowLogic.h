#pragma once
// The range row's rules, apart from its widgets: what the two fields say,
// what the preview and the capacity line show.

#include "console/state/CatalogStore.h"
#include "console/state/RangeCheck.h"
#include "kit/Theme.h"
#include "wire/Wire.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace quillane {

// The fields read and judged. `check` is set only when both read.
struct RangeEvaluation {
    std::optional<RangeCheck> check;
    std::optional<qint64> start;
    std::optional<qint64> end; // 0: open ended
    std::optional<QString> error;

    // A range that Return would send: acceptable and not the stored one.
    bool canApply() const
    {
        return check && check->problem() == RangeProblem::none && !check->unchanged();
    }
};

RangeEvaluation evaluateRangeFields(const CatalogStore& store, const cv1::Bundle& bundle, QStringView startText,
                                    QStringView sizeText, bool moveChannels);

// The preview line and its colour, in this precedence: the server's refusal,
// the fields' own error, the range problem (all danger); else the summary,
// in success or, for the stored range, in the secondary text colour.
struct RangePreview {
    QString text;
    VelmoraRole color = VelmoraRole::textSecondary;
};

RangePreview rangePreview(const std::optional<QString>& serverMessage, const RangeEvaluation& evaluation);

// "3 used of 100", "3 used, open ended": the bundle's numbered channels
// against the evaluated range, or the stored one while the fields do not read.
QString capacityText(const CatalogStore& store, const cv1::Bundle& bundle, const RangeEvaluation& evaluation);

} // namespace quillane
