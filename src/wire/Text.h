#pragma once
// Text between the wire (UTF-8 bytes) and QString, in both directions.

#include <QString>

#include <string>
#include <string_view>

namespace quillane {

// Text of a string field or of any other text from a peer (UTF-8 on the
// wire), converted exactly: a leading U+FEFF is a character like any other
// and stays, so ids that differ only by it stay different and go back to
// the server as they came. (QString::fromUtf8 drops it as a byte-order mark.)
QString qs(std::string_view utf8Text);

// Text for a string field.
inline std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace quillane
