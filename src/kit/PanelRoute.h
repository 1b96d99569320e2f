#pragma once
// The route options of the modal panels (dialogs and sheets).

#include "kit/Navigator.h"

namespace quillane {

// A dimmed barrier that a click leaves alone, the short fade in and a soft
// shadow under a panel whose corners have `panelRadius`.
inline VelmoraRoute::Options velmoraPanelOptions(bool escapeCloses, int verticalMargin, qreal panelRadius)
{
    VelmoraRoute::Options o;
    o.barrier = QColor(0, 0, 0, 0x66);
    o.barrierDismissible = false;
    o.escapeCloses = escapeCloses;
    o.transitionMs = 120;
    o.verticalMargin = verticalMargin;
    o.shadowColor = QColor::fromRgba(0x55000000);
    o.shadowOffset = {0, 10};
    o.shadowBlur = 30;
    o.shadowRadius = panelRadius;
    return o;
}

} // namespace quillane
