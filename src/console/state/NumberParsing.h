#pragma once
// Reading whole numbers that users type, and the limits of the wire fields
// they end up in.

#include <QStringView>

#include <cstdint>
#include <limits>
#include <optional>

namespace quillane {

// The largest number an LCN or a range bound can carry on the wire (the
// fields are 32-bit). Anything above it is refused, never narrowed.
inline constexpr qint64 maxWireNumber = std::numeric_limits<qint32>::max();

inline constexpr bool fitsWireNumber(qint64 n)
{
    return n >= std::numeric_limits<qint32>::min() && n <= maxWireNumber;
}

// Reads `text`, with surrounding white space removed, as a whole number: an
// optional "+" or "-" followed by one or more ASCII digits and nothing else.
// Anything else, and a number that does not fit 64 bits, is unreadable
// (none); an overflow never wraps.
std::optional<qint64> readWholeNumber(QStringView text);

// Reads `text` like readWholeNumber, but a whole number beyond 64 bits is
// held at the nearest 64-bit limit instead of being unreadable: it is still
// a whole number, only too large (or too small) for any allowed value.
std::optional<qint64> readSaturatedWholeNumber(QStringView text);

// Reads `text` as a channel number (LCN): a whole number from 1 up to the
// wire field's largest. Anything else is none: a number above that could
// never be sent.
std::optional<qint64> readLcn(QStringView text);

// a + b, held at the nearest 64-bit limit instead of overflowing.
qint64 saturatingAdd(qint64 a, qint64 b);

} // namespace quillane
