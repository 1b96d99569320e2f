/*
 * Implements the readers shared by the manifest objects. find looks a key up and integerValue
 * decides what counts as a 64-bit integer. The required readers build on both and throw
 * ManifestException with the key's missing-key text.
 */
#include "update/ManifestFields.h"

#include "update/ManifestException.h"
#include "update/ManifestTexts.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace quillane::manifest_fields {

std::optional<qint64> integerValue(const nlohmann::json& value)
{
    // In nlohmann, is_number_integer is also true for unsigned values, so the unsigned case must
    // be tested first. For example, 2^63 exceeds qint64's maximum of 2^63-1 and is refused.
    if (value.is_number_unsigned()) {
        // Integers above the signed 64-bit range cannot be used as builds,
        // sizes or sequence numbers; they count as not integers.
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(unsignedValue);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

bool numberEquals(const nlohmann::json& value, qint64 expected)
{
    if (const auto integer = integerValue(value))
        return *integer == expected;
    // A float matches only when it is exactly equal to expected converted to double; 1.0 matches
    // 1, but 1.5 never matches anything.
    return value.is_number_float() && value.get<double>() == double(expected);
}

const nlohmann::json* find(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString requiredString(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = find(object, key);
    // An empty string fails the same way as an absent key or a non-string.
    if (!value || !value->is_string() || value->get_ref<const std::string&>().empty())
        throw ManifestException(manifest_texts::missingKey(key));
    return QString::fromStdString(value->get_ref<const std::string&>());
}

qint64 requiredInteger(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = find(object, key);
    const std::optional<qint64> integer = value ? integerValue(*value) : std::nullopt;
    if (!integer)
        throw ManifestException(manifest_texts::missingKey(key));
    return *integer;
}

QString optionalString(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = find(object, key);
    // A present value of another kind is treated as absent, not as an error.
    if (!value || !value->is_string())
        return {};
    return QString::fromStdString(value->get_ref<const std::string&>());
}

} // namespace quillane::manifest_fields
