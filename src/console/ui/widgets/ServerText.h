#pragma once
// A name from the server as the console's own sentences and cells show it.
//
// The console writes left to right. A name may carry right-to-left letters or
// explicit direction controls; put into a sentence as it is, it reorders the
// words around it ("Invoice" + U+202E + "gpj.exe" reads "Invoiceexe.jpg" and
// drags the rest of the line along). So every name is shown as an isolated
// run, FIRST STRONG ISOLATE … POP DIRECTIONAL ISOLATE, whose direction stays
// inside it. A name that stands alone in an edit field is edited as typed and
// is not wrapped.
//
// A name is also bounded before it is laid out: laying out a text costs what
// it is long, and the server may hand over hundreds of thousands of
// characters where a line shows a few dozen.

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

namespace quillane {

// The most characters of one name that a line or a cell lays out.
inline constexpr qsizetype shownNameLength = 256;

// Whether `name` shows nothing: empty, or only blanks, controls and
// characters that draw nothing (zero-width, direction and format
// characters, fillers). Such a name shows as an empty one does.
bool isBlankName(const QString& name);
// The same for a server's UTF-8 text; plain ASCII is read byte by byte.
bool isBlankName(std::string_view utf8);

// `text` bounded to `length` characters: longer text is cut (never inside a
// surrogate pair) and ends in "…".
QString boundedText(const QString& text, qsizetype length = shownNameLength);
// The same for a server's UTF-8 text, converting only the start it shows.
QString boundedText(std::string_view utf8, qsizetype length = shownNameLength);

// `shown` (already bounded) as an isolated run.
QString isolate(const QString& shown);

// `name` bounded and isolated, for a sentence or a cell; empty for a blank
// name, so that the caller's fallback for an empty name applies.
QString isolatedName(const QString& name);
QString isolatedName(std::string_view utf8);

// A name isolated in UTF-8, whole, for texts that are joined before their
// one conversion and laid out only as far as they show.
std::string isolatedUtf8(std::string_view utf8);

// Each of `names` isolated.
QStringList isolatedNames(const QStringList& names);

// The same, or `fallback` (isolated too) when `name` is blank.
QString isolatedNameOr(std::string_view utf8, std::string_view fallback);

} // namespace quillane
