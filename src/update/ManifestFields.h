#pragma once
// The reading rules shared by every object of the update manifest. Each
// reader takes a JSON object and a key; a required field that is absent or
// of the wrong kind fails with the missing-key text naming that key.

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace quillane::manifest_fields {

// The value when it is a JSON integer that fits 64 bits: "1024.0", "1e3",
// true and "7" are not integers.
std::optional<qint64> integerValue(const nlohmann::json& value);

// A JSON number equal to `expected` ("schema": 1 and 1.0 both count).
bool numberEquals(const nlohmann::json& value, qint64 expected);

// `object[key]`, or nullptr when absent. `object` must be an object.
const nlohmann::json* find(const nlohmann::json& object, const char* key);

// A JSON string with at least one character; otherwise ManifestException.
QString requiredString(const nlohmann::json& object, const char* key);
// A JSON integer; otherwise ManifestException.
qint64 requiredInteger(const nlohmann::json& object, const char* key);
// The value when it is a JSON string, else the empty text.
QString optionalString(const nlohmann::json& object, const char* key);

} // namespace quillane::manifest_fields
