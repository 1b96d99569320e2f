#pragma once
// Counts as the console shows them, grouped as money is, with their word.

#include <QString>
#include <QStringView>

namespace quillane {

// A count for display: "," between groups of three digits (24,754; -1,548; 0).
QString formatCount(qint64 count);
// The same for a number already written in ASCII digits, with an optional
// leading "-" (for counts beyond 64 bits, such as sums).
QString groupDigits(const QString& number);
// A count and what it counts: `one` after exactly 1, `many` after any
// other count ("1 bundle", "0 bundles", "1,200 bundles").
QString countText(qint64 count, QStringView one, QStringView many);

} // namespace quillane
