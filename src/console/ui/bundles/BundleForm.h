#pragma once
// The bundle sheet's rules, apart from its widgets: the range hint shown
// while typing, the checks of a save in their fixed order, and the record
// that a save sends.

#include "console/state/CatalogStore.h"
#include "kit/Theme.h"
#include "wire/Wire.h"

#include <QString>

#include <optional>

namespace quillane {

// What the sheet's fields hold.
struct BundleFormFields {
    QString id;
    QString label;
    cv1::BundleKind kind = cv1::BUNDLE_KIND_BASE;
    QString start;
    QString end;
    QString price;
    QString note;

    friend bool operator==(const BundleFormFields&, const BundleFormFields&) = default;
};

// The kind the sheet shows and saves: Base for the unspecified kind and for
// a number that no kind lists.
cv1::BundleKind shownKind(int kind);

// The fields of `bundle` (none: a new bundle) as the sheet first shows them.
BundleFormFields bundleFormFields(const std::optional<cv1::Bundle>& bundle);

// The hint under the range fields, when there is one.
struct RangeHint {
    QString text;
    VelmoraTone tone = VelmoraTone::danger;
};

std::optional<RangeHint> bundleRangeHint(const CatalogStore& store, const std::optional<cv1::Bundle>& bundle,
                                         const QString& startText, const QString& endText);

// The outcome of the save checks: the first failing check's text, or the
// record to send.
struct BundleSaveCheck {
    std::optional<QString> error;
    cv1::Bundle record;
};

// Runs the checks in order; on success the record is a deep copy of the
// stored bundle (version and every other field kept) with the form's fields
// set, or a new bundle.
BundleSaveCheck checkBundleSave(const CatalogStore& store, const std::optional<cv1::Bundle>& bundle,
                                const BundleFormFields& fields);

} // namespace quillane
