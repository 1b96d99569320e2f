#pragma once
// The route options of the modal panels (dialogs and sheets).

#include "kit/Navigator.h"
#include "kit/Tokens.h"

namespace quillane {

// A dimmed barrier that a click leaves alone, the short fade in and a soft
// shadow under a panel whose corners have `panelRadius`.
inline VelmoraRoute::Options velmoraPanelOptions(bool escapeCloses, int verticalMargin, qreal panelRadius)
{
    VelmoraRoute::Options o;
    o.barrier = tokens::colour::barrier;
    o.barrierDismissible = false;
    o.escapeCloses = escapeCloses;
    o.transitionMs = 120;
    o.verticalMargin = verticalMargin;
    o.shadowColor = tokens::shadow::panel.color;
    o.shadowOffset = tokens::shadow::panel.offset;
    o.shadowBlur = tokens::shadow::panel.blur;
    o.shadowRadius = panelRadius;
    return o;
}

} // namespace quillane
