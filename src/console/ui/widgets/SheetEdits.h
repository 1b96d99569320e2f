#pragma once
// What a sheet's typed work meets on the way out (EditGuard.h): while the
// sheet is open and its editor is dirty, leaving the section, signing out
// or quitting asks "Save changes to …?", and so do the sheet's Escape and
// its Cancel (closeAsking). Don't Save drops the edits: the sheet is no
// longer dirty, and its own `discard` closes it.
//
// The sheet makes one, owns it and releases it in its destructor; the
// sheet is the guard's holder, so that closing it asks about its edits
// alone.

#include "console/ui/widgets/EditGuard.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace quillane {

class VelmoraRoute;

class SheetEdits : public QObject {
    Q_OBJECT
public:
    // `edits` may be null (a sheet opened outside a console): then nothing
    // is asked. Escape on `route` (the sheet's page) with unsaved edits
    // asks, then runs `escape`; without, the page closes as usual.
    SheetEdits(QWidget* sheet, VelmoraRoute* route, EditGuard* edits, std::function<void()> escape);
    ~SheetEdits() override;

    // Holds the guard with `editor`; its `dirty` is asked only while the
    // page is open and the edits were not dropped.
    void hold(EditGuard::Editor editor);
    // Lets the guard go and asks `dirty` no more: the sheet's destructor
    // calls it, before the parts that `dirty` reads are gone.
    void release();

    // Edited, and neither saved nor dropped, on an open sheet.
    bool unsaved() const;
    // Runs `close` at once, or after the question when there are unsaved edits.
    void closeAsking(std::function<void()> close);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_sheet;
    QPointer<VelmoraRoute> m_route;
    QPointer<EditGuard> m_edits;
    std::function<void()> m_escape;
    std::function<bool()> m_dirty;
    bool m_dropped = false; // Don't Save was chosen
};

} // namespace quillane
