#pragma once
// Counts as the console shows them, grouped as money is.

#include <QString>

namespace quillane {

// A count for display: "," between groups of three digits (24,754; -1,548; 0).
QString formatCount(qint64 count);
// The same for a number already written in ASCII digits, with an optional
// leading "-" (for counts beyond 64 bits, such as sums).
QString groupDigits(const QString& number);

} // namespace quillane
