#pragma once
// What assistive tools see of a painted group of findings: a list with one
// item per row, named by the message and described by the object line, as
// the labels of one widget per row would show it. A row that opens its
// object is focusable and has the press action.

class QAccessibleInterface;

namespace quillane {

class FindingListing;

namespace FindingListingAccessible {

// Registers the interface with Qt's accessibility (once per process).
void install();

// Tells assistive tools that row `index` of `listing` now holds the focus.
void focusMoved(FindingListing* listing, int index);

} // namespace FindingListingAccessible

} // namespace quillane
