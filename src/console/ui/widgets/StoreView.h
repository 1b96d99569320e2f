#pragma once
// What the account screens share in showing a store: its load error in a
// danger banner above the list, and its list as the rows of a table.

#include "console/state/StoreSupport.h"
#include "rpc/ApiError.h"

#include <QList>

#include <optional>

class QBoxLayout;
class QWidget;

namespace quillane {

class VelmoraBanner;

// A danger banner named `name` in a padded box added to `layout`; hidden
// until there is an error.
VelmoraBanner* addErrorBanner(QBoxLayout* layout, const QString& name);
// Shows `error`'s message in `banner`, or hides the banner without one.
void showStoreError(VelmoraBanner* banner, const std::optional<ApiError>& error);

// A store's list (none: empty) as the rows a table takes.
template <class T>
QList<T> rowsOf(const ListSnapshot<T>* list)
{
    QList<T> rows;
    if (list && *list) {
        rows.reserve(qsizetype((*list)->size()));
        for (const T& item : **list)
            rows.append(item);
    }
    return rows;
}

} // namespace quillane
