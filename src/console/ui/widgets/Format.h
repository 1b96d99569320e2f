#pragma once
// How every screen writes points in time, amounts of money and counts.
//
// Money is a signed 64-bit number of centavos (100 to the peso). It is
// written with integer arithmetic, so every amount up to both ends of the
// 64-bit range comes out exact.

#include "core/CountText.h"

#include <google/protobuf/timestamp.pb.h>

#include <QDateTime>
#include <QString>

#include <optional>

namespace quillane {

// Local wall-clock time, "yyyy-MM-dd HH:mm:ss" (2024-03-05 07:08:09).
QString formatTime(const QDateTime& time);
// The same for a protocol timestamp; callers decide what an absent one shows.
QString formatTime(const google::protobuf::Timestamp& time);

// For display: the peso sign, then the amount with "," between groups of
// three and two decimals; a negative amount puts its minus after the sign
// (₱1,234.50, ₱0.05, ₱-1,234.50).
QString formatPhp(qint64 centavos);

// For an edit field: two decimals, no groups, no sign (1234.50, -0.05).
QString editPhp(qint64 centavos);

// Reads an amount typed into an edit field: "₱" and "," are ignored
// wherever they stand, blanks around it too; an empty text is 0. The rest is
// ASCII digits with at most two decimals after a point ("12." is 1200).
// None when the text is not such an amount, or when the amount does not fit
// a signed 64-bit number of centavos.
std::optional<qint64> parsePhp(const QString& text);

} // namespace quillane
