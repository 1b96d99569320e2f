#pragma once
// The kit's scroll bars: thin, no arrow buttons, a rounded handle in
// `textTertiary` (`textSecondary` while the pointer holds it) over the
// view's own background, in both palettes.
//
//   │ 2 │ handle 6 px, radius 3 │ 2 │   = 10 px across

class QAbstractScrollArea;
class QScrollBar;
class QStyle;

namespace quillane {

struct VelmoraScrollBars {
    static constexpr int extent = 10;
    static constexpr int inset = 2;
    static constexpr int minimumHandle = 24;

    // Gives both scroll bars of `area` the kit's look.
    static void apply(QAbstractScrollArea* area);
    static void apply(QScrollBar* bar);

    // The style that draws them (Fusion for everything else).
    static QStyle* style();
};

} // namespace quillane
