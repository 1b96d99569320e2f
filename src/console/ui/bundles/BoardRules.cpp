#include "console/ui/bundles/BoardRules.h"

namespace quillane {

QStringList dragPayload(const QString& cardId, const QStringList& selection)
{
    return selection.contains(cardId) ? selection : QStringList{cardId};
}

bool slotAccepts(const QStringList& payload, const QString& cardId, const std::function<bool(const QString&)>& inColumn)
{
    return payload.size() == 1 && payload.front() != cardId && inColumn && inColumn(payload.front());
}

QStringList tapSelection(const QStringList& selection, const QString& id, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier)) {
        QStringList next = selection;
        if (!next.removeOne(id))
            next.append(id);
        return next;
    }
    if (selection.size() == 1 && selection.front() == id)
        return {};
    return {id};
}

} // namespace quillane
