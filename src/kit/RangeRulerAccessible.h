#pragma once
// What assistive tools see of the range ruler: a group named "Number plan"
// holding an item per block (identifier "ruler-block-" and its id), named
// by its label and described as the information line describes it, with
// the press action that jumps to it, focusable and focused as the keys
// leave it; an item per overlap (identifier
// "ruler-overlap-", the first and the second block's id), named by the two
// labels and the numbers they share; and the information line
// ("ruler-info") as text. Items are made when a tool asks for them, kept by
// identifier, and dropped once their part has gone.

namespace quillane {

class VelmoraRangeRuler;

namespace RangeRulerAccessible {

// Registers the interface with Qt's accessibility (once per process).
void install();

// Tells assistive tools that `ruler` shows other blocks or overlaps.
void partsChanged(VelmoraRangeRuler* ruler);
// Tells them that its information line reads otherwise.
void infoChanged(VelmoraRangeRuler* ruler);
// Tells them which block holds the keyboard focus now.
void focusChanged(VelmoraRangeRuler* ruler);

} // namespace RangeRulerAccessible

} // namespace quillane
