#pragma once
// The kit's tokens, in one place: the two palettes of colour roles, the few
// colours that single controls pick by brightness, and the radii, paddings,
// gaps, shadows and alphas that the controls paint with.
//
// Paint and layout code names a token, never a bare number, so that a
// radius or a padding changes here and everywhere at once. Values are
// logical pixels; colours are ARGB (alpha first).

#include "core/Appearance.h"

#include <QColor>
#include <QMargins>
#include <QPointF>

namespace quillane {

// The kit reads the one light-or-dark appearance of the application.
using VelmoraBrightness = Brightness;

// The colour of an ARGB value, usable in constant initialisers.
constexpr QColor velmoraArgb(quint32 value)
{
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF), int(value >> 24));
}

// The colour roles of a palette, named as its fields; `VelmoraPalette::color`
// maps each to its value.
enum class VelmoraRole {
    bar,
    sidebar,
    content,
    group,
    control,
    separator,
    text,
    textSecondary,
    textTertiary,
    accent,
    onAccent,
    hover,
    selection,
    selectionInactive,
    danger,
    success,
    warning,
};

// One of the two constant palettes (`VelmoraPalette::light()`, `dark()`);
// nothing creates others. Where each role is used is written beside the
// light palette below.
struct VelmoraPalette {
    VelmoraBrightness brightness;
    QColor bar, sidebar, content, group, control, separator;
    QColor text, textSecondary, textTertiary;
    QColor accent, onAccent, hover, selection, selectionInactive;
    QColor danger, success, warning;

    QColor color(VelmoraRole role) const;
    bool isDark() const { return brightness == VelmoraBrightness::dark; }

    static const VelmoraPalette& light();
    static const VelmoraPalette& dark();
    static const VelmoraPalette& forBrightness(VelmoraBrightness b);
};

namespace tokens {

inline constexpr VelmoraPalette lightPalette{
    .brightness = VelmoraBrightness::light,
    .bar = velmoraArgb(0xFFECECEC),         // navigation bar, sheet panel, table header row
    .sidebar = velmoraArgb(0xFFE3E3E5),     // sidebar background
    .content = velmoraArgb(0xFFFFFFFF),     // default screen background, range ruler track
    .group = velmoraArgb(0xFFF6F6F7),       // section box; disabled text field and select
    .control = velmoraArgb(0xFFFFFFFF),     // secondary/destructive button fill, enabled fields, search field
    .separator = velmoraArgb(0x1F000000),   // every border and 1 px separator line
    .text = velmoraArgb(0xFF1D1D1F),        // primary text
    .textSecondary = velmoraArgb(0x99000000), // captions, form labels, header labels, the neutral tone
    .textTertiary = velmoraArgb(0x4D000000),  // placeholders, disabled text, ruler tick labels
    .accent = velmoraArgb(0xFF0A60FF),      // primary button, focus ring, caret, switch/checkbox on,
                                            // highlighted menu entry, selected sidebar entry, insertion line
    .onAccent = velmoraArgb(0xFFFFFFFF),    // text and glyphs on an accent fill
    .hover = velmoraArgb(0x0F000000),       // fill under the pointer; table stripes at 0.4 of its alpha
    .selection = velmoraArgb(0x290A60FF),   // selected list row; selected row of a focused table
    .selectionInactive = velmoraArgb(0x1F000000), // selected row of an unfocused table; pressed fill of
                                                  // non-primary buttons; segmented track
    .danger = velmoraArgb(0xFFD70015),      // errors, destructive actions, ruler overlaps and stray ticks
    .success = velmoraArgb(0xFF248A3D),     // success tone
    .warning = velmoraArgb(0xFFB25000),     // warning tone
};

// The same roles for the dark appearance.
inline constexpr VelmoraPalette darkPalette{
    .brightness = VelmoraBrightness::dark,
    .bar = velmoraArgb(0xFF2A2A2C),
    .sidebar = velmoraArgb(0xFF323235),
    .content = velmoraArgb(0xFF1E1E1E),
    .group = velmoraArgb(0xFF2C2C2E),
    .control = velmoraArgb(0xFF3A3A3C),
    .separator = velmoraArgb(0x26FFFFFF),
    .text = velmoraArgb(0xFFF5F5F7),
    .textSecondary = velmoraArgb(0x99FFFFFF),
    .textTertiary = velmoraArgb(0x4DFFFFFF),
    .accent = velmoraArgb(0xFF0A84FF),
    .onAccent = velmoraArgb(0xFFFFFFFF),
    .hover = velmoraArgb(0x14FFFFFF),
    .selection = velmoraArgb(0x4D0A84FF),
    .selectionInactive = velmoraArgb(0x26FFFFFF),
    .danger = velmoraArgb(0xFFFF453A),
    .success = velmoraArgb(0xFF32D74B),
    .warning = velmoraArgb(0xFFFF9F0A),
};

// Colours that one control picks by brightness instead of by role.
namespace colour {
inline constexpr QColor menuPanelLight = velmoraArgb(0xFFF7F7F7);
inline constexpr QColor menuPanelDark = velmoraArgb(0xFF3A3A3C);
inline constexpr QColor segmentThumbLight = velmoraArgb(0xFFFFFFFF);
inline constexpr QColor segmentThumbDark = velmoraArgb(0xFF636366);
inline constexpr QColor switchKnob = velmoraArgb(0xFFFFFFFF);
inline constexpr QColor barrier = velmoraArgb(0x66000000); // behind sheets and dialogs
} // namespace colour

// Corner radii.
namespace radius {
inline constexpr qreal control = 6;        // buttons, text and search fields, select, banner, sidebar entry
inline constexpr qreal badge = 8;
inline constexpr qreal section = 8;        // section box
inline constexpr qreal menu = 8;           // menu panel
inline constexpr qreal menuEntry = 4;
inline constexpr qreal rowFocusRing = 4;   // focus ring inside a list row
inline constexpr qreal panel = 12;         // sheet and dialog panels
inline constexpr qreal checkbox = 3;
inline constexpr qreal segmentedTrack = 9;
inline constexpr qreal segmentedThumb = 7;
inline constexpr qreal caret = 2;          // the text cursor's rounded ends
} // namespace radius

// Widths of painted strokes.
namespace width {
inline constexpr qreal focusRing = 2;      // the focus ring around a focused control
inline constexpr qreal caret = 2;          // the text cursor
} // namespace width

// Space inside a control, between its edge and its content.
namespace padding {
inline constexpr QMargins button{12, 5, 12, 5};
inline constexpr QMargins compactButton{8, 3, 8, 3};
inline constexpr QMargins badge{6, 1, 6, 1};
inline constexpr QMargins banner{10, 7, 10, 7};
inline constexpr QMargins field{8, 5, 8, 5};
inline constexpr QMargins search{6, 4, 6, 4};
inline constexpr QMargins select{8, 5, 8, 5};
inline constexpr QMargins segment{10, 2, 10, 2};
inline constexpr QMargins row{12, 8, 12, 8};            // list row
inline constexpr QMargins sidebarEntry{8, 5, 8, 5};
inline constexpr QMargins sidebarList{8, 6, 8, 6};      // around the sidebar's entries
inline constexpr QMargins sheetHeader{20, 16, 20, 8};
inline constexpr QMargins sheetContent{20, 4, 20, 12};
inline constexpr QMargins sheetActions{20, 4, 20, 16};
inline constexpr int dialog = 20;                       // all round the dialog panel
inline constexpr QMargins menuEntry{8, 4, 8, 4};
inline constexpr int menuPanel = 4;                     // all round the menu's entries
inline constexpr int navBar = 12;                       // left and right of the navigation bar
inline constexpr int segmentedTrack = 2;                // between the track and its segments
inline constexpr int menuSeparator = 4;                 // above and below a menu's separator line
inline constexpr int tableCell = 8;                     // left and right in a table cell and header
inline constexpr int formRow = 5;                       // above and below a form row
inline constexpr int formLabelTop = 5;                  // above a form row's label
} // namespace padding

// Distance of a painted part from its control's edge.
namespace inset {
inline constexpr int searchMagnifier = 6;     // search field magnifier from the start
inline constexpr int searchClear = 5;         // search field clear button from the end
inline constexpr int searchGlyphVertical = 8; // both search glyphs from the top and bottom
inline constexpr int menuSeparator = 6;       // a menu's separator line from the panel's sides
inline constexpr int scrollHandle = 2;        // a scroll bar's handle from the bar's edges
} // namespace inset

// Space between neighbours.
namespace gap {
inline constexpr int buttonGlyph = 5;      // button glyph to its label
inline constexpr int buttonSpinner = 6;    // busy button's spinner to its label
inline constexpr int fieldError = 3;       // text field box to its error text
inline constexpr int searchGlyphText = 4;  // search field glyphs to the text
inline constexpr int switchLabel = 4;
inline constexpr int checkboxLabel = 6;
inline constexpr int sidebarGlyph = 8;     // sidebar glyph to its label
inline constexpr int sidebarBadge = 8;     // sidebar label to its badge
inline constexpr int sectionTitle = 6;     // section heading to its box
inline constexpr int sectionTitleIndent = 4;
inline constexpr int sheetSubtitle = 2;
inline constexpr int actions = 8;          // between the buttons of a sheet or dialog
inline constexpr int dialogMessage = 6;    // dialog title to its message
inline constexpr int dialogButtons = 16;   // dialog message to its buttons
inline constexpr int menuGlyph = 6;        // menu entry glyph to its label
inline constexpr int selectChevron = 6;    // select text to its chevron
inline constexpr int selectMenu = 2;       // select to the menu it opens
inline constexpr int navBar = 8;           // navigation bar title to its leading and trailing views
inline constexpr int empty = 8;            // empty state's spinner to its message
inline constexpr int formLabel = 10;       // form row label to its field
inline constexpr int formHelp = 3;         // form row field to its help text
inline constexpr int tableChevron = 4;     // table header label to its sort chevron
inline constexpr int tableMark = 8;        // between a table cell's marks
inline constexpr int focusRing = 1;        // clear space between a control's shape and its focus ring
} // namespace gap

// The screens' spacing scale: the steps every screen lays out with, so a
// pane, a sheet or a card is spaced alike wherever it appears.
namespace space {
inline constexpr int hairline = 2;  // a title to its subtitle; lines of a tight list
inline constexpr int tight = 4;     // a field to its note; rows of a compact column
inline constexpr int small = 6;     // lines of a detail or a card; a glyph to its text
inline constexpr int regular = 8;   // rows of a form; buttons side by side
inline constexpr int medium = 10;   // blocks of a pane
inline constexpr int large = 12;    // a pane's padding; neighbouring cards
inline constexpr int wide = 16;     // one section to the next
inline constexpr int sheet = 20;    // inside a sheet
inline constexpr int broad = 24;    // under the last block of an editor
} // namespace space

// The recurring gaps and paddings of the screens, named for where they are.
namespace screen {
inline constexpr int formRowGap = space::regular;  // between the rows of a form or editor
inline constexpr int bannerGap = space::regular;   // a banner to the form around it
inline constexpr int buttonGap = space::regular;   // between buttons in a row
inline constexpr int cardGap = space::regular;     // between the lines of a card
inline constexpr int blockGap = space::medium;     // between the blocks of a pane
inline constexpr int partGap = space::large;       // between the parts of a publish view
inline constexpr int sectionGap = space::wide;     // above a section's heading
inline constexpr int sectionHeadingGap = space::tight; // under a section's heading
inline constexpr int detailGap = space::small;     // between the lines of a detail
inline constexpr int noteGap = space::tight;       // a line to the note under it
inline constexpr int listGap = space::hairline;    // between the lines of a tight list
inline constexpr int panePadding = space::large;   // inside a detail pane
inline constexpr int boardPadding = space::large;  // around a board of columns
inline constexpr int publishPadding = space::wide; // around a publish view
inline constexpr QMargins pane{space::wide, space::large, space::wide, space::wide};  // a screen's scrolling pane
// A filter bar; a line of a section box.
inline constexpr QMargins bar{space::large, space::regular, space::large, space::regular};
inline constexpr QMargins card{space::large, space::medium, space::large, space::medium}; // a card; the footer
inline constexpr QMargins editor{space::sheet, space::wide, space::sheet, space::broad};  // an editor's form
inline constexpr int formLabelWidth = 100;         // the labels of a sheet's form
} // namespace screen

// Sizes of glyphs, spinners and fixed parts.
namespace size {
inline constexpr int buttonGlyph = 14;
inline constexpr int sidebarGlyph = 15;
inline constexpr int searchGlyph = 13;
inline constexpr int menuGlyph = 13;
inline constexpr int checkbox = 14;
inline constexpr int tableChevron = 9;     // sort chevron in a table header
inline constexpr int divider = 7;          // split layouts' draggable strip
inline constexpr int scrollBar = 10;       // a scroll bar across, its handle's insets included
inline constexpr int scrollHandleMin = 24; // the shortest a scroll bar's handle gets
inline constexpr int buttonSpinner = 6;    // radii of the activity indicators
inline constexpr int listSpinner = 9;
inline constexpr int emptySpinner = 10;
} // namespace size

// A soft shadow: `color` at its darkest, moved by `offset`, fading out over `blur`.
struct Shadow {
    QColor color;
    QPointF offset;
    qreal blur;
};

namespace shadow {
inline constexpr Shadow panel{velmoraArgb(0x55000000), {0, 10}, 30}; // sheets and dialogs
inline constexpr Shadow menu{velmoraArgb(0x40000000), {0, 6}, 16};
inline constexpr Shadow segmentThumb{velmoraArgb(0x1E000000), {0, 1}, 2};
inline constexpr Shadow switchKnob{velmoraArgb(0x28000000), {0, 1}, 2};

// How a panel shadow's blur becomes the Gaussian it is blurred with, as
// the platforms' box shadows do (sigma = blur × blurToSigma + sigmaBias),
// and how many sigmas beyond the panel the blurred picture reaches.
inline constexpr qreal blurToSigma = 0.57735;
inline constexpr qreal sigmaBias = 0.5;
inline constexpr qreal reachInSigmas = 3;
} // namespace shadow

// Alpha factors applied to a role's colour.
namespace alpha {
inline constexpr qreal disabledContent = 0.4; // a disabled button's text and glyph
inline constexpr qreal disabledControl = 0.5; // a disabled switch, checkbox or segmented control
inline constexpr qreal badgeFill = 0.15;
inline constexpr qreal bannerFill = 0.12;
inline constexpr qreal bannerBorder = 0.4;
inline constexpr qreal tableStripe = 0.4;     // of `hover`
inline constexpr int primaryPressTint = 51;   // black over a pressed primary button (of 255)
inline constexpr int primaryHoverTint = 26;   // black over a hovered primary button
} // namespace alpha

} // namespace tokens

} // namespace quillane
