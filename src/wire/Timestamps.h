#pragma once
// google.protobuf.Timestamp is read at whole microseconds: seconds plus
// nanos / 1000, the remainder dropped. QDateTime holds milliseconds, so the
// microsecond value is kept as an int64 where it matters and QDateTime is for
// display only.

#include <google/protobuf/timestamp.pb.h>

#include <QDateTime>

#include <cstdint>

namespace quillane {

// Microseconds since 1970-01-01 00:00:00 UTC. A timestamp outside the int64
// range (only a broken peer sends one) saturates instead of wrapping.
std::int64_t toMicros(const google::protobuf::Timestamp& ts);

// Local time, at the millisecond that holds the instant (rounded down, also
// before 1970).
QDateTime dateTimeFromMicros(std::int64_t micros);
QDateTime toDateTime(const google::protobuf::Timestamp& ts);

// A normalised timestamp: nanos in [0, 999'999'999], also before 1970.
google::protobuf::Timestamp timestampFromMicros(std::int64_t micros);

} // namespace quillane
