#pragma once
// The kit's scroll bars: thin, no arrow buttons, a rounded handle in
// `textTertiary` (`textSecondary` while the pointer holds it) over the
// view's own background, in both palettes.
//
//   │ inset::scrollHandle │ handle, fully rounded │ inset::scrollHandle │
//   └───────────────────── size::scrollBar across ─────────────────────┘
//   the handle is never shorter than size::scrollHandleMin

class QAbstractScrollArea;
class QScrollBar;
class QStyle;

namespace quillane {

struct VelmoraScrollBars {
    // Gives both scroll bars of `area` the kit's look.
    static void apply(QAbstractScrollArea* area);
    static void apply(QScrollBar* bar);

    // The style that draws them (Fusion for everything else).
    static QStyle* style();
};

} // namespace quillane
