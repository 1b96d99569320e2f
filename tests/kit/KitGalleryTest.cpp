// Renders every control family of the kit, in each state and in both
// palettes, to PNG files for review:
//   $QUILLANE_TEST_OUTPUT_DIR/kit-gallery/<light|dark>-<page>.png
// Run: test_kit --gtest_filter='*KitGallery.*'

#include "AccessibleWalk.h"
#include "KitTestSupport.h"

#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/Dialog.h"
#include "kit/DropSlot.h"
#include "kit/FormRow.h"
#include "kit/Icon.h"
#include "kit/List.h"
#include "kit/Menu.h"
#include "kit/RangeRuler.h"
#include "kit/Scaffold.h"
#include "kit/Sheet.h"
#include "kit/Sidebar.h"
#include "kit/Spinner.h"
#include "kit/SplitView.h"
#include "kit/Table.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace quillane::test {
namespace {

// One gallery entry. `make` builds a fresh widget on every call, so the same sample can be shown
// more than once: once for the picture and again for the accessibility walk. `size` only applies
// when its width is above 0. A zero height under a given width means the height comes from the
// widget itself.
struct Sample {
    QString caption{};
    std::function<QWidget*()> make{};
    std::function<void(QWidget*)> prepare{}; // after show: hover, press, focus
    QSize size{};                              // empty: the widget's own size hint
};

// Builds the page directory from the compile-time QUILLANE_TEST_OUTPUT_DIR and creates it on every
// call. mkpath's result is ignored. A directory that cannot be made shows up as a failed EXPECT in
// save.
QString outputDir()
{
    const QString dir = QStringLiteral(QUILLANE_TEST_OUTPUT_DIR) + QStringLiteral("/kit-gallery");
    QDir().mkpath(dir);
    return dir;
}

// Reads the brightness in force at call time, so the file prefix follows the last setOverride.
// Each gallery test sets the override before anything is saved.
QString appearanceName()
{
    return VelmoraAppearance::instance()->brightness() == VelmoraBrightness::dark ? QStringLiteral("dark")
                                                                                  : QStringLiteral("light");
}

// Shows one sample alone in a themed window (so that it can hold the
// focus) and hands the window to `inspect`.
void showOne(const Sample& s, const std::function<void(KitWindow&)>& inspect)
{
    // The 10 x 10 size is only a start: the window is resized below once the sample's size is
    // known.
    KitWindow host({10, 10});
    auto* layout = new QVBoxLayout(host.home());
    // These 12 px margins match the 24 px added to the window size. They also match the 12 px
    // offset used when the palette test reads a swatch's centre.
    layout->setContentsMargins(12, 12, 12, 12);
    // The layout reparents the new widget into the host, so the widget is destroyed together with
    // the window when showOne returns.
    QWidget* w = s.make();
    layout->addWidget(w);
    // A widget of a fixed size keeps it: its size hint may say nothing.
    const QSize hint = w->sizeHint().expandedTo(w->minimumSizeHint()).expandedTo(w->minimumSize());
    // Start from the widget's hint, already raised to its minimum hint and minimum size. A sample
    // with no width keeps this size even if it names a height.
    QSize inner = hint;
    // A sample width replaces the hint's width. The height then comes from the sample if given,
    // else from heightForWidth, else from the hint. For example, a banner with QSize(300, 0) gets
    // width 300 and the height it needs to wrap at 300 px.
    if (s.size.width() > 0) {
        inner.setWidth(s.size.width());
        inner.setHeight(s.size.height() > 0 ? s.size.height()
                            : w->hasHeightForWidth() ? w->heightForWidth(s.size.width())
                                                     : hint.height());
    }
    // Holding the widget at its minimum keeps the layout from shrinking it below the size worked
    // out above.
    w->setMinimumSize(inner);
    // Adds both 12 px margins on each axis. A 140 x 36 swatch thus gets a 164 x 60 window.
    host.resize(inner + QSize(24, 24));
    host.show();
    // `prepare` runs only after show, because hovering, pressing and focusing act on a visible
    // widget.
    if (s.prepare)
        s.prepare(w);
    // Two passes, so that events posted while the first pass is handled are also delivered before
    // the window is inspected.
    QApplication::processEvents();
    QApplication::processEvents();
    // The window exists only for this call. `inspect` must copy out whatever it needs, as
    // renderOne does with its grab.
    inspect(host);
}

// Returns the whole host window, margins included, as grabbed after the sample's prepare step.
QImage renderOne(const Sample& s)
{
    QImage shot;
    // The grab is converted to a QImage inside the callback, while the window still exists.
    showOne(s, [&shot](KitWindow& host) { shot = host.window->grab().toImage(); });
    return shot;
}

// The sheet background follows the palette in force, dark or light. This covers both renderSamples
// and stacked, so they must run after the override is set.
QColor galleryBackground()
{
    return VelmoraTheme::of(nullptr).isDark() ? QColor(0x10, 0x10, 0x10) : QColor(0xD8, 0xD8, 0xDC);
}

// Lays the samples' pictures out in a grid with captions.
QImage renderSamples(const QList<Sample>& samples, int columns)
{
    // Every sample is rendered in order, so shots[i] always belongs to samples[i], whose caption
    // is drawn with it.
    QList<QImage> shots;
    for (const Sample& s : samples)
        shots.append(renderOne(s));
    const VelmoraPalette& p = VelmoraTheme::of(nullptr);
    // Every cell takes the size of the largest picture, so each grid row lines up whatever the
    // sizes of its samples.
    int cellW = 0;
    int cellH = 0;
    for (const QImage& i : shots) {
        cellW = std::max(cellW, i.width());
        cellH = std::max(cellH, i.height());
    }
    // Cells are at least 160 px wide so a caption has room even over a narrow picture.
    cellW = std::max(cellW, 160);
    const int captionH = 18;
    // Rounds up. For example, 17 theme samples in 6 columns give (17 + 5) / 6 = 3 rows, the last
    // holding 5.
    const int rows = (int(shots.size()) + columns - 1) / columns;
    // Each cell is followed by an 8 px gap, plus an 8 px border on the first side. With cellW 200,
    // cellH 60 and 6 columns by 3 rows, the sheet is 6 * 208 + 8 = 1256 wide and 3 * (60 + 18 + 8)
    // + 8 = 266 high.
    QImage sheet(columns * (cellW + 8) + 8, rows * (cellH + captionH + 8) + 8, QImage::Format_ARGB32);
    // Unfilled cells and the space beside smaller pictures keep this background.
    sheet.fill(galleryBackground());
    QPainter painter(&sheet);
    QFont captionFont = QApplication::font();
    captionFont.setPixelSize(11);
    painter.setFont(captionFont);
    // Index i runs left to right, then top to bottom: column i % columns, row i / columns.
    for (int i = 0; i < shots.size(); ++i) {
        const int x = 8 + (i % columns) * (cellW + 8);
        const int y = 8 + (i / columns) * (cellH + captionH + 8);
        // Caption colour contrasts with the dark or light sheet background chosen above.
        painter.setPen(p.isDark() ? Qt::white : Qt::black);
        // The caption takes the top 18 px of the cell, left-aligned and vertically centred.
        painter.drawText(QRect(x, y, cellW, captionH), Qt::AlignLeft | Qt::AlignVCenter, samples[i].caption);
        // The picture is drawn at its own size below the caption, not scaled, in the cell's
        // top-left corner.
        painter.drawImage(x, y + captionH, shots[i]);
    }
    return sheet;
}

// Pictures one under the other, each a row of its own.
QImage stacked(const QList<QImage>& parts)
{
    // The result is as wide as the widest part and as tall as all parts together, with no gap
    // between them.
    int w = 0;
    int h = 0;
    for (const QImage& i : parts) {
        w = std::max(w, i.width());
        h += i.height();
    }
    // Parts narrower than the widest leave the gallery background to their right.
    QImage out(w, h, QImage::Format_ARGB32);
    out.fill(galleryBackground());
    QPainter painter(&out);
    int y = 0;
    for (const QImage& i : parts) {
        painter.drawImage(0, y, i);
        y += i.height();
    }
    return out;
}

// Qt hands this reason to the widget in its focus event. Samples that use focusByTab get the tab
// reason, while the `focus` helper in formSamples gives Qt's default reason.
void focusByTab(QWidget* w)
{
    w->setFocus(Qt::TabFocusReason);
}

// Writes <outputDir>/<light|dark>-<page>.png. QImage picks PNG from the suffix. A failed write is
// reported with its path, and the test goes on to the next page.
void save(const QImage& image, const QString& page)
{
    // appearanceName is read here, at save time, so the override must already be in force.
    const QString path = outputDir() + QLatin1Char('/') + appearanceName() + QLatin1Char('-') + page + ".png";
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

// The first 17 samples are the role swatches, in the order of VelmoraRole from bar to warning.
// paletteSwatchesShowTheirColours walks the enum and this list side by side, so the order and
// count must stay in step with the enum.
QList<Sample> themeSamples()
{
    QList<Sample> out;
    const QList<std::pair<QString, VelmoraRole>> roles = {
        {"bar", VelmoraRole::bar},
        {"sidebar", VelmoraRole::sidebar},
        {"content", VelmoraRole::content},
        {"group", VelmoraRole::group},
        {"control", VelmoraRole::control},
        {"separator", VelmoraRole::separator},
        {"text", VelmoraRole::text},
        {"textSecondary", VelmoraRole::textSecondary},
        {"textTertiary", VelmoraRole::textTertiary},
        {"accent", VelmoraRole::accent},
        {"onAccent", VelmoraRole::onAccent},
        {"hover", VelmoraRole::hover},
        {"selection", VelmoraRole::selection},
        {"selectionInactive", VelmoraRole::selectionInactive},
        {"danger", VelmoraRole::danger},
        {"success", VelmoraRole::success},
        {"warning", VelmoraRole::warning},
    };
    for (const auto& [name, role] : roles) {
        // Each factory copies its own role, so it still holds that role when called after the loop
        // has ended.
        out.append({name, [role = role] {
                        // The swatch is a scaffold configured with only the role. The palette test
                        // reads the colour at its centre.
                        auto* swatch = new VelmoraScaffold(VelmoraScaffold::Config{role});
                        // A fixed 140 x 36 puts the centre at (70, 18) inside the swatch, which is
                        // (82, 30) in the window after the 12 px margin.
                        swatch->setFixedSize(140, 36);
                        return swatch;
                    }});
    }
    // Each recipe names a text role, then an optional colour role and a weight. An empty colour
    // slot, as in "body 600", leaves the role's own colour.
    const QList<std::pair<QString, VelmoraTextRecipe>> styles = {
        {"body", {VelmoraTextRole::body}},
        {"body 600", {VelmoraTextRole::body, {}, QFont::DemiBold}},
        {"secondary", {VelmoraTextRole::secondary}},
        {"caption", {VelmoraTextRole::caption}},
        {"caption danger", {VelmoraTextRole::caption, VelmoraRole::danger}},
        {"headline", {VelmoraTextRole::headline}},
        {"title", {VelmoraTextRole::title}},
    };
    // Every style renders the same sentence, so differences between samples come only from the
    // recipe.
    for (const auto& [name, recipe] : styles)
        out.append({name, [recipe = recipe] { return new VelmoraLabel("Quillane channel line-up", recipe); }});
    return out;
}

// Four kinds times ten states give 40 samples. The page is rendered in 10 columns, so each grid
// row shows one kind.
QList<Sample> buttonSamples()
{
    QList<Sample> out;
    const QList<std::pair<QString, VelmoraButtonKind>> kinds = {{"primary", VelmoraButtonKind::primary},
                                                                {"secondary", VelmoraButtonKind::secondary},
                                                                {"destructive", VelmoraButtonKind::destructive},
                                                                {"plain", VelmoraButtonKind::plain}};
    for (const auto& [name, kind] : kinds) {
        // Turns a config into a factory that copies it and sets this loop's kind, so the list of
        // states below is written once for all kinds.
        auto make = [kind = kind](VelmoraButton::Config c) {
            return [kind, c] {
                VelmoraButton::Config config = c;
                config.kind = kind;
                return new VelmoraButton(config);
            };
        };
        // A no-op action, so the buttons that should look live have an onPressed.
        const auto action = [] {};
        out.append({name + " enabled", make({.label = "Save", .onPressed = action})});
        out.append({name + " hovered", make({.label = "Save", .onPressed = action}), [](QWidget* w) { hover(w); }});
        // setDown shows the pressed look without any mouse events being sent.
        out.append({name + " pressed", make({.label = "Save", .onPressed = action}),
                    [](QWidget* w) { static_cast<VelmoraButton*>(w)->setDown(true); }});
        out.append({name + " focused", make({.label = "Save", .onPressed = action}),
                    [](QWidget* w) { w->setFocus(Qt::TabFocusReason); }});
        // Differs from the enabled sample only by having no onPressed.
        out.append({name + " disabled", make({.label = "Save"})});
        out.append({name + " busy", make({.label = "Save", .busy = true, .onPressed = action})});
        out.append({name + " icon + label",
                    make({.label = "New bundle", .icon = VelmoraGlyph::plus, .onPressed = action})});
        // An icon-only button has no label, so its tooltip is set here. This sample alone supplies
        // the text "Refresh" that everyControlHasARoleAndAName expects to reach.
        out.append({name + " icon only", make({.icon = VelmoraGlyph::refresh, .onPressed = action}),
                    [](QWidget* w) { w->setToolTip("Refresh"); }});
        out.append({name + " compact", make({.label = "Edit", .compact = true, .onPressed = action})});
        // Neither label nor icon, so an accessible name is set for the walk to find.
        out.append({name + " empty", make({.onPressed = action}),
                    [](QWidget* w) { w->setAccessibleName("Empty"); }});
    }
    return out;
}

// Five badges, five banners and a spinner give 11 samples. These are rendered in 5 columns, so 3
// grid rows, above the icon page.
QList<Sample> decorationSamples()
{
    QList<Sample> out;
    const QList<std::pair<QString, VelmoraTone>> tones = {{"neutral", VelmoraTone::neutral},
                                                          {"accent", VelmoraTone::accent},
                                                          {"success", VelmoraTone::success},
                                                          {"warning", VelmoraTone::warning},
                                                          {"danger", VelmoraTone::danger}};
    // Each factory copies its own tone, as the swatch factories copy their roles.
    for (const auto& [name, tone] : tones)
        out.append({"badge " + name, [tone = tone] { return new VelmoraBadge({"ON AIR", tone}); }});
    for (const auto& [name, tone] : tones) {
        out.append({"banner " + name,
                    [tone = tone] {
                        return new VelmoraBanner({"The range 100–199 overlaps bundle Films. Choose another start "
                                                  "or shrink the other bundle first.",
                                                  tone});
                    },
                    {}, QSize(300, 0)});
    }
    out.append({"spinner", [] { return new VelmoraSpinner; }});
    return out;
}

QList<Sample> iconSamples()
{
    // 28 glyphs, each drawn in the accent role at both sizes.
    const QList<VelmoraGlyph> glyphs = {
        VelmoraGlyph::television, VelmoraGlyph::stack,       VelmoraGlyph::box,         VelmoraGlyph::cloudUpload,
        VelmoraGlyph::docSearch,  VelmoraGlyph::people,      VelmoraGlyph::person,      VelmoraGlyph::magnifier,
        VelmoraGlyph::clearCircle, VelmoraGlyph::chevronDown, VelmoraGlyph::chevronUp,  VelmoraGlyph::chevronLeft,
        VelmoraGlyph::chevronRight, VelmoraGlyph::check,     VelmoraGlyph::plus,        VelmoraGlyph::minus,
        VelmoraGlyph::close,      VelmoraGlyph::trash,       VelmoraGlyph::pencil,      VelmoraGlyph::refresh,
        VelmoraGlyph::warning,    VelmoraGlyph::info,        VelmoraGlyph::lock,        VelmoraGlyph::copy,
        VelmoraGlyph::upload,     VelmoraGlyph::download,    VelmoraGlyph::sidebar,     VelmoraGlyph::ellipsis};
    QList<Sample> out;
    // A single sample holds both rows, so the icon page renders as one picture stacked under the
    // decorations.
    out.append({"icons 15 / 24 px", [glyphs] {
                    auto* row = new QWidget;
                    auto* grid = new QVBoxLayout(row);
                    for (int size : {15, 24}) {
                        auto* line = new QHBoxLayout;
                        for (VelmoraGlyph g : glyphs)
                            line->addWidget(new VelmoraIcon({.icon = g, .size = size, .role = VelmoraRole::accent}));
                        grid->addLayout(line);
                    }
                    return row;
                }});
    return out;
}

// A segmented control outside a form row, named by its owner.
QWidget* kindChoice(VelmoraSegmented<int>::Config config)
{
    auto* choice = new VelmoraSegmented<int>(std::move(config));
    choice->setAccessibleName("Kind");
    return choice;
}

// The controllers are static because the factories only hold pointers to them and run later. They
// run after formSamples has returned, and again in the accessibility test. Samples that share a
// controller show the same text.
QList<Sample> formSamples()
{
    static TextController filled("Cinema One");
    static TextController empty;
    static TextController secret("correct horse battery");
    static TextController notes("Key group note\nSecond line\nThird line\nFourth line");
    static TextController search("news");
    const auto changed = [](const QString&) {};
    QList<Sample> out;
    // Outside a form row a field is named by its placeholder.
    const auto field = [](VelmoraTextField::Config c) { return [c] { return new VelmoraTextField(c); }; };
    // Focus with Qt's default reason. Compare focusByTab, which gives the tab reason.
    const auto focus = [](QWidget* w) { w->setFocus(); };
    out.append({"text field placeholder", field({.controller = &empty, .placeholder = "b5", .onChanged = changed}),
                {}, QSize(260, 0)});
    out.append({"text field with text", field({.controller = &filled, .placeholder = "Display name"}), {},
                QSize(260, 0)});
    out.append({"text field focused", field({.controller = &filled, .placeholder = "Display name"}), focus,
                QSize(260, 0)});
    out.append({"text field error",
                field({.controller = &filled, .placeholder = "Display name", .error = "A label is required."}), {},
                QSize(260, 0)});
    out.append({"text field disabled", field({.controller = &filled, .placeholder = "Display name", .enabled = false}),
                {}, QSize(260, 0)});
    out.append({"text field obscured", field({.controller = &secret, .placeholder = "Password", .obscure = true}), {},
                QSize(260, 0)});
    // minLines 3 and maxLines 6 over a four-line text, shown once plain and once focused.
    out.append({"text field 3..6 lines",
                field({.controller = &notes, .placeholder = "Notes", .maxLines = 6, .minLines = 3}), {},
                QSize(260, 0)});
    out.append({"text field right-aligned",
                field({.controller = &filled, .placeholder = "Display name", .textAlign = Qt::AlignRight}), {},
                QSize(260, 0)});
    out.append({"text field 3..6 lines focused",
                field({.controller = &notes, .placeholder = "Notes", .maxLines = 6, .minLines = 3}), focus,
                QSize(260, 0)});
    // The search fields carry no size, so each takes its own size hint.
    out.append({"search empty",
                [=] { return new VelmoraSearchField({.controller = &empty, .placeholder = "Search channels"}); }});
    out.append({"search with text",
                [=] { return new VelmoraSearchField({.controller = &search, .placeholder = "Search channels"}); }});
    out.append({"search focused",
                [=] { return new VelmoraSearchField({.controller = &search, .placeholder = "Search channels"}); },
                focusByTab});
    // "LCN to" is among the names the accessibility test expects. It is the only sample that puts
    // a text field inside a form row.
    out.append({"form row with help",
                [=] {
                    return new VelmoraFormRow({"LCN to", "Empty or 0 = open ended.", 120},
                                              new VelmoraTextField({.controller = &filled}));
                },
                {}, QSize(380, 0)});
    out.append({"selectable text", [] {
                    return new VelmoraSelectableText({"deploy.sh console-pull exp-42", {VelmoraTextRole::body}});
                }});
    // Same text and style as the sample above, differing only in breakAnywhere.
    out.append({"selectable identifier", [] {
                    return new VelmoraSelectableText(
                        {.text = "deploy.sh console-pull exp-42", .style = {VelmoraTextRole::body}, .breakAnywhere = true});
                }});
    const auto flip = [](bool) {};
    // Switches and checkboxes take a value, a label and a change callback. The disabled samples
    // are the ones built without a callback.
    out.append({"switch on", [=] { return new VelmoraSwitch({true, "Catch-up", flip}); }});
    out.append({"switch off", [=] { return new VelmoraSwitch({false, "Catch-up", flip}); }});
    out.append({"switch focused", [=] { return new VelmoraSwitch({true, "Catch-up", flip}); },
                [](QWidget* w) { w->setFocus(Qt::TabFocusReason); }});
    out.append({"switch off focused", [=] { return new VelmoraSwitch({false, "Catch-up", flip}); }, focusByTab});
    out.append({"switch disabled", [] { return new VelmoraSwitch({true, "Catch-up", {}}); }});
    out.append({"checkbox on", [=] { return new VelmoraCheckbox({true, "Acknowledge", flip}); }});
    out.append({"checkbox off", [=] { return new VelmoraCheckbox({false, "Acknowledge", flip}); }});
    out.append({"checkbox on focused", [=] { return new VelmoraCheckbox({true, "Acknowledge", flip}); }, focusByTab});
    out.append({"checkbox off focused", [=] { return new VelmoraCheckbox({false, "Acknowledge", flip}); },
                focusByTab});
    out.append({"checkbox disabled", [] { return new VelmoraCheckbox({true, "Acknowledge", {}}); }});
    // The values 1 to 3 name the segments. A config value of 2 selects "Add-on".
    const QList<std::pair<int, QString>> kinds = {{1, "Base"}, {2, "Add-on"}, {3, "Films"}};
    out.append({"segmented", [=] { return kindChoice({kinds, 2, [](const int&) {}}); }});
    out.append({"segmented focused", [=] { return kindChoice({kinds, 2, [](const int&) {}}); },
                focusByTab});
    // 9 matches no option, so no segment is selected.
    out.append({"segmented none", [=] { return kindChoice({kinds, 9, [](const int&) {}}); }});
    // Differs from the others by having no change callback.
    out.append({"segmented disabled", [=] { return kindChoice({kinds, 1, {}}); }});
    return out;
}

// Six entries, one with a name far too long for the sidebar, so the picture shows how it is cut.
// Every callback is a no-op, so only the given id is ever selected.
QWidget* sidebarSample(const QString& selected)
{
    auto* sidebar = new VelmoraSidebar({{{"channels", "Channels", VelmoraGlyph::television, "128"},
                                         {"bundles", "Bundles", VelmoraGlyph::stack, "9"},
                                         {"packages", "Packages", VelmoraGlyph::box, "4"},
                                         {"publish", "Publish", VelmoraGlyph::cloudUpload, ""},
                                         {"audit", "Audit", VelmoraGlyph::docSearch, ""},
                                         {"users", "Users with a very long section name", VelmoraGlyph::people, ""}},
                                        selected,
                                        [](const QString&) {}});
    // A fixed 14 px empty header sets the gap above the first entry.
    auto* gap = new QWidget;
    gap->setFixedHeight(14);
    sidebar->setHeader(gap);
    // The footer is a caption label with its own margins, under the entries.
    auto* footer = new VelmoraLabel("ana.reyes · owner", {VelmoraTextRole::caption});
    footer->setContentsMargins(12, 8, 12, 10);
    sidebar->setFooter(footer);
    return sidebar;
}

// A full content screen. The nav bar has a leading sidebar toggle and trailing search field and
// primary button. The body is a split pane with a list on the left and an empty-state detail.
QWidget* screenSample(const QString& title, const QString& subtitle)
{
    auto* scaffold = new VelmoraScaffold;
    auto* bar = new VelmoraNavBar({title, subtitle});
    auto* toggle = new VelmoraButton({.icon = VelmoraGlyph::sidebar, .kind = VelmoraButtonKind::plain,
                                      .onPressed = [] {}});
    // The icon-only toggle has no label; "Hide Sidebar" is among the names the accessibility test
    // expects.
    toggle->setToolTip("Hide Sidebar");
    bar->setLeading({toggle});
    bar->setTrailing({new VelmoraSearchField({.placeholder = "Search channels"}),
                      new VelmoraButton({.label = "New bundle", .icon = VelmoraGlyph::plus,
                                         .kind = VelmoraButtonKind::primary, .onPressed = [] {}})});
    scaffold->setNavBar(bar);
    // 460 is the chosen detail width and 320 its minimum, in the order FramesTest passes them to
    // VelmoraSplitPane.
    auto* pane = new VelmoraSplitPane({460, 320});
    auto* list = new VelmoraList;
    // Each row takes a title, a subtitle, whether it is selected and an action. Only "Films" is
    // selected.
    list->setChildren({new VelmoraRow({"Basic", "b1 · 1–99", false, [] {}}),
                       new VelmoraRow({"Films", "b3 · 300–349", true, [] {}}),
                       new VelmoraRow({"Sports", "b4 · 400+", false, [] {}})});
    pane->setMain(list);
    pane->setDetail(new VelmoraEmpty({"Choose a package on the left.", false}));
    scaffold->setBody(pane);
    return scaffold;
}

// Three frame samples, each rendered alone in its row of the page.
QList<Sample> frameSamples()
{
    QList<Sample> out;
    out.append({"shell: split view, sidebar, scaffold, nav bar, split pane",
                [] {
                    // Sidebar shown at the 200 px starting width, within a 1100 px window.
                    auto* split = new VelmoraSplitView({true, 200});
                    split->setSidebar(sidebarSample("bundles"));
                    split->setContent(screenSample("Packages", "4 templates"));
                    return split;
                },
                [](QWidget* w) {
                    // The static casts rely on sidebar() returning the VelmoraSidebar set by the
                    // factory above.
                    auto* split = static_cast<VelmoraSplitView*>(w);
                    auto* sidebar = static_cast<VelmoraSidebar*>(split->sidebar());
                    // Hovers an entry other than the selected "bundles", so both fills are in one
                    // picture.
                    hover(sidebar->row("audit"));
                },
                QSize(1100, 360)});
    // Both title and subtitle overflow 520 px, so the picture shows how the nav bar cuts them.
    out.append({"nav bar with a long title", [] {
                    return screenSample("A navigation bar title far longer than the space it is given in this bar",
                                        "with a subtitle that is also far too long to fit in the space");
                },
                {}, QSize(520, 120)});
    out.append({"split view without sidebar",
                [] {
                    // The sidebar is set but configured hidden, so only the content shows.
                    auto* split = new VelmoraSplitView({false, 200});
                    split->setSidebar(sidebarSample("channels"));
                    split->setContent(screenSample("Channels", ""));
                    return split;
                },
                {}, QSize(700, 160)});
    return out;
}

QList<Sample> listSamples()
{
    QList<Sample> out;
    // Sections with one and with three children. The middle row of the second carries a trailing
    // badge.
    out.append({"section, one child",
                [] {
                    auto* s = new VelmoraSection({"Errors"});
                    s->setChildren({new VelmoraRow({"Channel c12 has no number", "channel c12"})});
                    return s;
                },
                {}, QSize(420, 0)});
    out.append({"section, three children",
                [] {
                    auto* s = new VelmoraSection({"Changes"});
                    auto* badge = new VelmoraRow({"Cinema One", "profile changed"});
                    badge->setTrailing(new VelmoraBadge({"changed", VelmoraTone::warning}));
                    s->setChildren({new VelmoraRow({"ANC", "added"}), badge, new VelmoraRow({"Myx", "removed"})});
                    return s;
                },
                {}, QSize(420, 0)});
    // One list per pointer position: the pointer is over one row at a time.
    const auto listOf = [](int hovered, int focused) {
        return [hovered, focused] {
            auto* list = new VelmoraList;
            // The third row has no action, giving the gallery a row that cannot be pressed.
            list->setChildren({new VelmoraRow({"Basic", "b1", false, [] {}}),
                               new VelmoraRow({"Selected", "b3", true, [] {}}),
                               new VelmoraRow({"No action", "b5", false, {}})});
            list->setProperty("hovered", hovered);
            list->setProperty("focused", focused);
            return list;
        };
    };
    // Reads the indexes back and picks from findChildren's list of rows. Hover and focus are each
    // applied only when the index is 0 or more.
    const auto prepare = [](QWidget* w) {
        const auto rows = w->findChildren<VelmoraRow*>();
        const int hovered = w->property("hovered").toInt();
        const int focused = w->property("focused").toInt();
        if (hovered >= 0)
            hover(rows[hovered]);
        if (focused >= 0)
            rows[focused]->setFocus(Qt::TabFocusReason);
    };
    // Six lists, each with at most one hovered or one focused row, since the pointer is over one
    // row at a time.
    out.append({"list: plain, selected, no action", listOf(-1, -1), prepare, QSize(300, 150)});
    out.append({"list: row hovered", listOf(0, -1), prepare, QSize(300, 150)});
    out.append({"list: selected row hovered", listOf(1, -1), prepare, QSize(300, 150)});
    out.append({"list: row without action hovered", listOf(2, -1), prepare, QSize(300, 150)});
    out.append({"list: row focused", listOf(-1, 0), prepare, QSize(300, 150)});
    out.append({"list: selected row focused", listOf(-1, 1), prepare, QSize(300, 150)});
    // Focuses an unselected entry, then in the next sample the selected one, so both focus looks
    // can be compared.
    out.append({"sidebar: entry focused", [] { return sidebarSample("bundles"); },
                [](QWidget* w) { focusByTab(static_cast<VelmoraSidebar*>(w)->row("packages")); }, QSize(220, 280)});
    out.append({"sidebar: selected entry focused", [] { return sidebarSample("bundles"); },
                [](QWidget* w) { focusByTab(static_cast<VelmoraSidebar*>(w)->row("bundles")); }, QSize(220, 280)});
    // The same empty-state widget, busy and idle.
    out.append({"empty, busy", [] { return new VelmoraEmpty({"Signing in…", true}); }, {}, QSize(300, 120)});
    out.append({"empty", [] { return new VelmoraEmpty({"No channels match.", false}); }, {}, QSize(300, 120)});
    return out;
}

QList<Sample> menuSamples()
{
    QList<Sample> out;
    // Six entries: one with an icon, two plain, a separator, a disabled entry with no action, and
    // a destructive one.
    const QList<VelmoraMenuItem> items = {
        {.label = "Copy id", .onSelected = [] {}, .icon = VelmoraGlyph::copy},
        {.label = "Set roles…", .onSelected = [] {}},
        {.label = "Hovered entry", .onSelected = [] {}},
        VelmoraMenuItem::makeSeparator(),
        {.label = "Manage this person in Keldrin", .enabled = false},
        {.label = "Disable", .onSelected = [] {}, .destructive = true},
    };
    // The panel is 180 px wide.
    out.append({"menu: icon, plain, hovered, separator, disabled note, destructive",
                [items] { return new VelmoraMenuPanel(items, 180, {}); },
                [](QWidget* w) {
                    auto* panel = static_cast<VelmoraMenuPanel*>(w);
                    // Index 2 is the third entry, "Hovered entry"; moving the pointer to its
                    // centre shows the hover fill.
                    QTest::mouseMove(panel, panel->itemRect(2).center());
                }});
    // Each option pairs a value with the text shown for it.
    const QList<std::pair<QString, QString>> roles = {{"adm", "Administrator"}, {"ed", "Editor"}, {"view", "Viewer"}};
    // The value "ed" shows "Editor". The next sample has no value and so shows its placeholder.
    // The one after has no onChanged and is the disabled sample.
    out.append({"select: value", [roles] {
                    return new VelmoraSelect<QString>(
                        {.options = roles, .value = QString("ed"), .onChanged = [](const QString&) {},
                         .placeholder = "Choose a role", .width = 220});
                }});
    out.append({"select: placeholder", [roles] {
                    return new VelmoraSelect<QString>({.options = roles, .onChanged = [](const QString&) {},
                                                       .placeholder = "Choose a role", .width = 220});
                }});
    out.append({"select: disabled", [roles] {
                    return new VelmoraSelect<QString>(
                        {.options = roles, .value = QString("adm"), .placeholder = "Choose a role", .width = 220});
                }});
    // Builds a panel by hand with a check glyph beside "ed" and no glyph on the others.
    out.append({"select menu: check on the current value", [roles] {
                    QList<VelmoraMenuItem> options;
                    for (const auto& [value, text] : roles)
                        options.append({.label = text, .onSelected = [] {},
                                        .icon = value == "ed" ? VelmoraGlyph::check : VelmoraGlyph::none});
                    return new VelmoraMenuPanel(options, 220, {});
                }});
    return out;
}

// One table row. `disabled` and `identity` drive the marks in the name column and the text and
// tone of the State column.
struct GalleryUser {
    QString name;
    QString roles;
    bool disabled = false;
    bool identity = false;
};

// Four columns: name and roles share the spare width 2 : 2, while state has a fixed 90 px and "#"
// a fixed 50 px, end-aligned.
VelmoraTable<GalleryUser>* galleryTable(QList<GalleryUser> rows, VelmoraKeySet selection)
{
    auto* table = new VelmoraTable<GalleryUser>;
    VelmoraTable<GalleryUser>::Config c;
    c.columns = {
        {.id = "name", .label = "User",
         .cell = [](const GalleryUser& u) {
             // Marks are added in order: an accent "Keldrin" mark for identity users, then one for
             // disabled users. A user with both shows both.
             QList<VelmoraCellMark> marks;
             if (u.identity)
                 marks.append({"Keldrin", VelmoraTone::accent});
             if (u.disabled)
                 marks.append({"Local sign-in off"});
             // The name cell has no tone of its own, only the marks.
             return VelmoraCell(u.name, std::nullopt, marks);
         },
         .sortKey = [](const GalleryUser& u) { return VelmoraSortKey(u.name); }, .flex = 2},
        {.id = "roles", .label = "Roles", .cell = [](const GalleryUser& u) { return VelmoraCell(u.roles); }, .flex = 2},
        {.id = "state", .label = "State",
         .cell = [](const GalleryUser& u) {
             // Disabled users show "Disabled" in the danger tone, all others "Active" in the
             // success tone.
             return u.disabled ? VelmoraCell("Disabled", VelmoraTone::danger) : VelmoraCell("Active", VelmoraTone::success);
         },
         .sortKey = [](const GalleryUser& u) { return VelmoraSortKey(u.disabled); }, .width = 90},
        {.id = "n", .label = "#", .cell = [](const GalleryUser& u) { return VelmoraCell(QString::number(u.name.size())); },
         .width = 50, .align = VelmoraAlign::end},
    };
    c.rows = std::move(rows);
    // Rows are keyed by name, so names must be unique, and selection keys such as "ben" must match
    // a name exactly.
    c.rowKey = [](const GalleryUser& u) { return u.name; };
    c.selection = std::move(selection);
    c.onSelectionChanged = [](const VelmoraKeySet&) {};
    // The table starts sorted by name and allows more than one selected row. With no rows it shows
    // "No users".
    c.initialSortColumn = "name";
    c.emptyText = "No users";
    c.multiSelect = true;
    table->configure(std::move(c));
    return table;
}

QList<GalleryUser> galleryUsers()
{
    // Mixes short names with long ones and identity and disabled users, so every mark and both
    // state tones appear.
    return {{"ana (Ana Reyes)  (you)", "Administrator", false, false},
            {"ben", "Editor, Publisher", false, true},
            {"carla", "Viewer", true, false},
            {"dino", "Editor", false, false},
            {"elena (Elena Cruz) with a name far too long for its column", "Approver", false, true},
            {"fe", "Viewer", false, false}};
}

QList<Sample> tableSamples()
{
    QList<Sample> out;
    // Two rows are selected, and one unselected row is hovered.
    out.append({"table: chevron, stripes, badges, marks; hover on dino; selection (focused)",
                [] { return galleryTable(galleryUsers(), VelmoraKeySet{"ben", "carla"}); },
                [](QWidget* w) {
                    // The table is built as VelmoraTable<GalleryUser>; the step uses it through
                    // VelmoraTableView, which offers focus, rowRect and the viewport.
                    auto* table = static_cast<VelmoraTableView*>(w);
                    table->setFocus();
                    // The row rect is offset by the viewport's position before the mouse move,
                    // since the move is sent to the viewport.
                    QTest::mouseMove(table->viewport(), table->rowRect("dino").center() - table->viewport()->pos());
                },
                QSize(620, 220)});
    out.append({"table: selection without focus, sorted descending",
                [] {
                    auto* table = galleryTable(galleryUsers(), VelmoraKeySet{"ben", "carla"});
                    // The table starts sorted by name, so one header click before show gives the
                    // descending order the caption names.
                    table->clickHeader("name");
                    return table;
                },
                {},
                QSize(620, 220)});
    // No rows and no selection.
    out.append({"table: empty", [] { return galleryTable({}, {}); }, {}, QSize(620, 120)});
    return out;
}

// The id is given twice, filling both the block's id and its label.
RangeRulerBlock galleryBlock(const QString& id, qint64 start, qint64 end, QList<qint64> numbers)
{
    return {id, id, start, end, std::move(numbers)};
}

QList<Sample> rulerSamples()
{
    QList<Sample> out;
    // Base (1 to 199) and Films (180 to 299) share 180 to 199, which gives the overlap. The listed
    // numbers fall inside their blocks.
    const QList<RangeRulerBlock> blocks = {galleryBlock("Base", 1, 199, {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144}),
                                           galleryBlock("Films", 180, 299, {180, 181, 250}),
                                           galleryBlock("Sports", 300, 399, {301, 302, 303}),
                                           galleryBlock("Kids", 500, 0, {500, 505})};
    out.append({"ruler: overlap, strays",
                [blocks] { return new VelmoraRangeRuler({.blocks = blocks, .otherNumbers = {420, 430, 440}}); }, {},
                QSize(760, 0)});
    out.append({"ruler: hovering Films",
                [blocks] { return new VelmoraRangeRuler({.blocks = blocks, .otherNumbers = {420}}); },
                [](QWidget* w) {
                    auto* ruler = static_cast<VelmoraRangeRuler*>(w);
                    // The pointer goes 20 px right of the Films block's centre.
                    QTest::mouseMove(ruler, ruler->blockRect("Films").center() + QPoint(20, 0));
                },
                QSize(760, 0)});
    // A single block with two numbers and nothing to hover.
    out.append({"ruler: idle", [] { return new VelmoraRangeRuler({.blocks = {galleryBlock("Base", 1, 99, {1, 2})}}); },
                {}, QSize(760, 0)});
    return out;
}

QList<Sample> slotSamples()
{
    QList<Sample> out;
    out.append({"drop slot: the line before the second card",
                [] {
                    auto* column = new QWidget;
                    auto* layout = new QVBoxLayout(column);
                    layout->setContentsMargins(6, 6, 6, 6);
                    layout->setSpacing(6);
                    // Three slots, each holding one row, spaced 6 px apart inside 6 px margins.
                    for (const char* name : {"101  Alpha One", "102  Beta Two", "103  Gamma Three"}) {
                        auto* slot = new VelmoraDropSlot<QStringList>(
                            {.onDrop = [](const QStringList&, bool) {}});
                        slot->setChild(new VelmoraRow({name, "", false, [] {}}));
                        layout->addWidget(slot);
                    }
                    return column;
                },
                [](QWidget* w) {
                    // The second slot, the one before which the caption places the line.
                    auto* slot = w->findChildren<VelmoraDropSlotBase*>().at(1);
                    // The slot is given a drag of the same QStringList type it takes. The
                    // unique_ptr frees the data when this step returns.
                    std::unique_ptr<QMimeData> mime(VelmoraDragCodec<QStringList>::encode({"c9"}));
                    // (20, 4) is near the slot's top edge. Only the enter event is sent, with no
                    // move, leave or drop.
                    QDragEnterEvent enter(QPoint(20, 4), Qt::MoveAction, mime.get(), Qt::LeftButton, {});
                    QApplication::sendEvent(slot, &enter);
                },
                QSize(280, 0)});
    return out;
}

// A four-part bundle form: label, kind, right-aligned start number and a danger banner. Each form
// row gets a 120 px label width.
QWidget* bundleForm(TextController* label, TextController* start)
{
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new VelmoraFormRow({"Label", "", 120}, new VelmoraTextField({.controller = label})));
    column->addWidget(new VelmoraFormRow(
        {"Kind", "", 120},
        new VelmoraSegmented<int>({{{1, "Base"}, {2, "Add-on"}, {3, "Films"}}, 1, [](const int&) {}})));
    column->addWidget(new VelmoraFormRow({"LCN from", "", 120},
                                         new VelmoraTextField({.controller = start, .textAlign = Qt::AlignRight})));
    column->addWidget(new VelmoraBanner({"The range 300–349 overlaps bundle Films.", VelmoraTone::danger}));
    return form;
}

// The three overlay setups: a sheet alone, a confirm over the sheet, and a dialog alone.
enum class Overlay { sheet, sheetUnderConfirm, dialogWithDefault };

// Opens the overlays of `shown` over a screen and hands the window to `inspect`.
void showOverlays(Overlay shown, const std::function<void(KitWindow&)>& inspect)
{
    // Static so the sheet builder can use them without capturing and so they outlive this call.
    // Later calls find them with the text they were left with.
    static TextController label("Films");
    static TextController start("300");
    KitWindow host({900, 560});
    auto* home = screenSample("Bundles", "");
    auto* layout = new QVBoxLayout(host.home());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(home);
    host.show();
    // The sheet opens for both sheet setups, so the confirm always appears over it.
    if (shown != Overlay::dialogWithDefault) {
    showVelmoraSheet<bool>(
        host.home(),
        [](VelmoraSheetHandle<bool> handle) {
            // "Edit Films" is among the names the accessibility test expects.
            auto* sheet = new VelmoraSheet({"Edit Films", "b3 · 300–349", 520});
            sheet->setContent(bundleForm(&label, &start));
            // The flexible gap separates Delete from Cancel and Save. Only Cancel closes the
            // sheet, with false. Save does nothing, so the sheet stays up for the grab.
            sheet->setActions({new VelmoraButton({.label = "Delete", .kind = VelmoraButtonKind::destructive,
                                                  .onPressed = [] {}}),
                               VelmoraSheet::flexibleGap(),
                               new VelmoraButton({.label = "Cancel", .onPressed = [handle] { handle.close(false); }}),
                               new VelmoraButton({.label = "Save", .kind = VelmoraButtonKind::primary,
                                                  .onPressed = [] {}})});
            return sheet;
        },
        [](std::optional<bool>) {});
    }
    if (shown == Overlay::sheetUnderConfirm) {
        // "Delete Films?" is one of the expected names. Its callback ignores the answer.
        showVelmoraConfirm(host.home(), "Delete Films?",
                           "A bundle that still holds channels, is used by a package, or was ever published cannot "
                           "be deleted.",
                           [](bool) {});
    }
    if (shown == Overlay::dialogWithDefault) {
        // Two actions worth 0 and 1; Publish is marked as the default.
        showVelmoraDialog<int>(host.home(), "Publish the line-up?",
                               "Set-top boxes pick up the new line-up within the hour.",
                               {{.label = "Cancel", .value = 0}, {.label = "Publish", .value = 1, .isDefault = true}},
                               [](std::optional<int>) {});
        // Lets the dialog appear before its button is looked up by object name.
        QApplication::processEvents();
        // Tab from the panel reaches the first button; the default one is
        // shown holding the focus.
        if (auto* button = host.window->findChild<QWidget*>("dialog-action-1"))
            button->setFocus(Qt::TabFocusReason);
    }
    // As in showOne, two passes before the window is inspected.
    QApplication::processEvents();
    QApplication::processEvents();
    inspect(host);
}

QImage renderOverlays(Overlay shown)
{
    QImage shot;
    showOverlays(shown, [&shot](KitWindow& host) { shot = host.window->grab().toImage(); });
    return shot;
}

// Each test runs once per palette, with the brightness as the parameter.
class KitGallery : public KitTest, public ::testing::WithParamInterface<VelmoraBrightness> {};

TEST_P(KitGallery, rendersEveryControlFamily)
{
    // Set first: the samples draw in this palette, the sheets take their background from it, and
    // save names the files by it.
    VelmoraAppearance::instance()->setOverride(GetParam());
    save(renderSamples(themeSamples(), 6), "theme");
    save(renderSamples(buttonSamples(), 10), "buttons");
    // Decorations in 5 columns, with the single icon sample stacked below in one column, saved as
    // one page.
    save(stacked({renderSamples(decorationSamples(), 5), renderSamples(iconSamples(), 1)}), "decorations");
    save(renderSamples(formSamples(), 4), "form");
    save(renderSamples(frameSamples(), 1), "frames");
    save(renderSamples(listSamples(), 3), "lists");
    // The sheet alone is saved as "overlays-sheet". The sheet with the confirm over it is saved as
    // "overlays".
    save(renderOverlays(Overlay::sheet), "overlays-sheet");
    save(renderOverlays(Overlay::sheetUnderConfirm), "overlays");
    save(renderOverlays(Overlay::dialogWithDefault), "overlays-dialog");
    save(renderSamples(menuSamples(), 3), "menus");
    save(renderSamples(tableSamples(), 1), "table");
    save(renderSamples(rulerSamples(), 1), "ruler");
    save(renderSamples(slotSamples(), 1), "slots");
}

// Every swatch of the palette page shows its role's colour (over the
// content colour where the role is translucent).
TEST_P(KitGallery, paletteSwatchesShowTheirColours)
{
    // The override makes the swatches render in the palette `p` is taken from.
    VelmoraAppearance::instance()->setOverride(GetParam());
    const VelmoraPalette& p = VelmoraPalette::forBrightness(GetParam());
    const QList<Sample> samples = themeSamples();
    int swatches = 0;
    // Walks the roles from bar to warning by enum value, stepping through the swatches in the same
    // order. This holds only while themeSamples lists the roles in enum order.
    for (int role = int(VelmoraRole::bar); role <= int(VelmoraRole::warning); ++role, ++swatches) {
        const Sample& s = samples.at(swatches);
        const QImage shot = renderOne(s);
        // A shot narrower than the 140 px swatch would make the pixel read below fall outside it.
        ASSERT_GE(shot.width(), 140) << s.caption.toStdString();
        // (82, 30) is the swatch's centre after the 12 px margin. A translucent role is seen over
        // the content colour, and the colour must match within 3.
        EXPECT_COLOR_NEAR(shot.pixelColor(12 + 70, 12 + 18), onTop(p.content, p.color(VelmoraRole(role))), 3)
            << s.caption.toStdString();
    }
    // 17 is the length of the role list in themeSamples. The enum range and the list must agree.
    EXPECT_EQ(swatches, 17);
}

// Every sample, sheet, dialog and menu as assistive tools see it: nothing
// that takes the focus or can be pressed lacks a role or a name.
TEST_P(KitGallery, everyControlHasARoleAndAName)
{
    VelmoraAppearance::instance()->setOverride(GetParam());
    QStringList problems;
    QStringList named;
    // Builds one inspector per sample, tagging every problem with the sample's caption or the
    // overlay's number.
    const auto check = [&](const QString& where) {
        // Captures the lists by reference. This works because showOne and showOverlays call the
        // inspector before they return.
        return [&, where](KitWindow& host) {
            const AccessibleWalk walk = walkAccessible(host.window.get());
            for (const QString& p : walk.problems)
                problems << where + ": " + p;
            named << walk.named;
        };
    };
    // Every page but the palette page is walked.
    for (const QList<Sample>& page : {buttonSamples(), decorationSamples(), formSamples(), frameSamples(),
                                      listSamples(), menuSamples(), tableSamples(), rulerSamples(), slotSamples()}) {
        for (const Sample& s : page)
            showOne(s, check(s.caption));
    }
    for (Overlay shown : {Overlay::sheet, Overlay::sheetUnderConfirm, Overlay::dialogWithDefault})
        showOverlays(shown, check(QStringLiteral("overlay %1").arg(int(shown))));
    const QList<std::pair<QString, QString>> roles = {{"adm", "Administrator"}, {"ed", "Editor"}};
    // An open select menu is walked on its own, after openMenu and a pass of events have shown it.
    showOne({"open select menu",
             [roles] {
                 return new VelmoraSelect<QString>({.options = roles, .onChanged = [](const QString&) {},
                                                    .placeholder = "Choose a role"});
             },
             [](QWidget* w) {
                 static_cast<VelmoraSelectControl*>(w)->openMenu();
                 QApplication::processEvents();
             }},
            check("open select menu"));

    // All problems from every page are reported together, one per line.
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
    for (const char* expected : {"Refresh", "Hide Sidebar", "Search channels", "Catch-up", "Kind", "Channels",
                                 "LCN to", "Edit Films", "Delete Films?", "Publish the line-up?", "Administrator",
                                 "Close menu"}) {
        // A name counts as reached when some walked entry ends in a space followed by it.
        // "Channels" matches an entry ending " Channels" but not one ending "XChannels".
        EXPECT_TRUE(std::any_of(named.begin(), named.end(),
                                [&](const QString& c) { return c.endsWith(QLatin1Char(' ') + expected); }))
            << expected << " not reached";
    }
}

// The generated test names end in light or dark.
INSTANTIATE_TEST_SUITE_P(BothPalettes, KitGallery,
                         ::testing::Values(VelmoraBrightness::light, VelmoraBrightness::dark),
                         [](const auto& info) {
                             return info.param == VelmoraBrightness::dark ? std::string("dark")
                                                                          : std::string("light");
                         });

} // namespace
} // namespace quillane::test
