#pragma once
// A server's text on one line of a painted list, cut with "…" to fit.
//
// Laying out a text costs what the text is long, and a field's value may be
// hundreds of thousands of characters, so only a start of the text that
// overflows the line is converted and laid out: a few times what the line
// can show, grown while the start still fits whole.

#include <QString>

#include <string_view>

class QFontMetrics;

namespace quillane {

// `utf8` on one line of `width` pixels in `metrics`' font: line breaks show
// as blanks, and a text too wide ends in "…", exactly as eliding the whole
// text would show it.
QString elidedLine(const QFontMetrics& metrics, std::string_view utf8, int width);

} // namespace quillane
