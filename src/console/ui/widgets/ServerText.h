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

// Where a person checks server text before approving it (the diff, the
// findings, the requests), an isolate is not enough: an override inside a
// name still turns the name itself ("Invoice" + U+202E + "gpj.exe" reads
// "Invoiceexe.jpg"). There each direction control (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069) is shown as a mark such as
// "<U+202E>", itself a left-to-right isolate, and acts on nothing.

// Whether `c` is one of those direction controls.
bool isDirectionControl(char32_t c);
// `text` with its direction controls marked.
QString markedControls(const QString& text);
// The same for a server's UTF-8 text; text without any is returned as it is.
std::string markedControlsUtf8(std::string_view utf8);

// `name` bounded, marked and isolated; empty for a blank name.
QString markedName(const QString& name);
QString markedName(std::string_view utf8);
QStringList markedNames(const QStringList& names);

// A sentence the server wrote (a finding's or an access change's message, a
// note, a reason): marked, and laid out left to right whatever names it
// holds, as a LEFT-TO-RIGHT ISOLATE, so that neither an override nor a name
// that starts in a right-to-left script reorders or flips it. Empty text
// stays empty.
QString serverSentence(const QString& text);
QString serverSentence(std::string_view utf8);

} // namespace quillane
