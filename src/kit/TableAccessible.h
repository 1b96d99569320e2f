#pragma once
// What assistive tools see of the data table: a table (Qt's table
// interface) whose first child is the header row, with a column header per
// column (identifier "col-" and the column's id), then a row per shown
// record (identifier "row-" and its key) with a cell per column, named by
// what the cell shows, its badge and marks included.
//
// Rows and cells are made only when a tool asks for them, kept by key (a
// row follows its record through a sort) and dropped once their record no
// longer shows: a table of 20,000 rows costs what a tool reads of it. While
// a tool listens, each change is one event (rows replaced, selection
// changed, current row moved), never one per row.

namespace quillane {

class VelmoraTableView;

namespace VelmoraTableAccessible {

// Registers the interface with Qt's accessibility (once per process).
void install();

// Tells assistive tools that `view` shows other rows.
void rowsChanged(VelmoraTableView* view);
// Tells them that the selection of `view` changed.
void selectionChanged(VelmoraTableView* view);
// Tells them that the keys moved the current row of `view` to `position`.
void currentMoved(VelmoraTableView* view, int position);

} // namespace VelmoraTableAccessible

} // namespace quillane
