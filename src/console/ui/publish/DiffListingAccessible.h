#pragma once
// What assistive tools see of the painted object changes of a diff: a list
// with one item per change, named by the change as it reads (its title,
// then each field line with its values whole). A name is made when a tool
// asks for it, for that item alone.

namespace quillane {

class DiffListing;

namespace DiffListingAccessible {

// Registers the interface with Qt's accessibility (once per process).
void install();

// Tells assistive tools that `listing` now lists the changes of another diff.
void changesReplaced(DiffListing* listing);

} // namespace DiffListingAccessible

} // namespace quillane
