/*
 * Wraps a sheet's editor before handing it to the edit guard. The guard then sees the sheet as
 * dirty only while its page is open and not closing and its edits were not dropped. hold swaps the
 * editor's dirty and discard for closures over this object, and release clears the stored dirty
 * test. An event filter on the page turns Escape with unsaved edits into closeAsking, which routes
 * the close through the guard's question.
 */
#include "console/ui/widgets/SheetEdits.h"

#include "kit/Route.h"

#include <QKeyEvent>
#include <QWidget>

namespace quillane {

SheetEdits::SheetEdits(QWidget* sheet, VelmoraRoute* route, EditGuard* edits, std::function<void()> escape)
    : QObject(sheet), m_sheet(sheet), m_route(route), m_edits(edits), m_escape(std::move(escape))
{
    // Escape reaches the page whether the focus is in a field or on the page.
    if (m_route)
        m_route->installEventFilter(this);
}

SheetEdits::~SheetEdits()
{
    release();
}

void SheetEdits::release()
{
    m_dirty = nullptr;
    if (m_edits)
        m_edits->release(m_sheet);
}

void SheetEdits::hold(EditGuard::Editor editor)
{
    m_dirty = editor.dirty;
    if (!m_edits)
        return;
    editor.dirty = [this] { return unsaved(); };
    // Marks the edits dropped before the sheet's own discard runs, so unsaved() is already false
    // while that discard closes the sheet.
    editor.discard = [this, discard = std::move(editor.discard)] {
        m_dropped = true;
        if (discard)
            discard();
    };
    m_edits->hold(m_sheet, std::move(editor));
}

bool SheetEdits::unsaved() const
{
    return m_route && !m_route->isClosing() && !m_dropped && m_dirty && m_dirty();
}

void SheetEdits::closeAsking(std::function<void()> close)
{
    if (m_edits && unsaved())
        m_edits->dismiss(m_sheet, m_sheet, std::move(close));
    else if (close)
        close();
}

bool SheetEdits::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_route && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_edits && unsaved()) {
        closeAsking(m_escape);
        // Consumes the key so that the page does not also close on its own without asking.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quillane
