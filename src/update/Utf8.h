#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace quillane::utf8 {

// True when `bytes` is well-formed UTF-8: no overlong forms, no encoded
// surrogates, nothing above U+10FFFF, no truncated sequence.
bool isValid(QByteArrayView bytes);

// The text of well-formed UTF-8 bytes (a leading byte-order mark is kept
// as a character), or none.
std::optional<QString> decode(QByteArrayView bytes);

} // namespace quillane::utf8
