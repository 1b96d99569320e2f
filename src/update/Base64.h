#pragma once

#include <QByteArray>

#include <optional>
#include <string_view>

namespace quillane::base64 {

// Decodes Base64 strictly: the standard alphabet ("+/") or the URL-safe one
// ("-_"), not both in one text, with "=" padding to a multiple of four
// characters and zero bits after the last byte. Anything else - white space,
// line breaks, missing or extra padding - gives no value.
std::optional<QByteArray> decode(std::string_view text);

} // namespace quillane::base64
