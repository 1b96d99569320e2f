// A tour of the console as a new user sees it: every section at the first
// window size, at a 1280 × 800 screen and at the window's minimum size, in
// both appearances, against the development server's seeded catalogue.
// Each stop is saved for review:
//   $QUILLANE_TEST_OUTPUT_DIR/tour/<light|dark>-<width>x<height>-<stop>.png
// where a stop is a section (channels, bundles, packages, publish, audit,
// users), one or two channels selected (channels-editor, channels-several),
// the package editor (package-editor) or the New bundle and New user
// sheets (bundle-sheet, user-sheet), and checked where a look can be
// measured: badges and times fit their columns (or a badge ends in "…"),
// the Name column keeps its room, the menu bar follows the appearance, the
// rows of a form keep one label edge and one field edge and their wrapped
// texts every line. The contrast of every text role on every surface is
// printed (not judged: the palette is the product's).
// Run: test_e2e --gtest_filter='Tour*'

#include "console/ui/ConsoleMenuBar.h"
#include "e2e/WindowEndToEnd.h"
#include "kit/KitTestSupport.h"
#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/FormRow.h"
#include "kit/List.h"
#include "kit/ScrollArea.h"
#include "kit/Sheet.h"
#include "kit/Table.h"
#include "kit/Text.h"
#include "kit/TextController.h"
#include "kit/TextField.h"
#include "kit/Theme.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QMainWindow>
#include <QTest>

#include <cstdio>

namespace quillane::test {
namespace {

struct WindowSize {
    int width;
    int height;
};

constexpr WindowSize tourSizes[] = {{1320, 820}, {1280, 800}, {1040, 680}};
const char* const tourSections[] = {"channels", "bundles", "packages", "publish", "audit", "users"};

QString tourDir()
{
    const QString dir = QStringLiteral(QUILLANE_TEST_OUTPUT_DIR) + QStringLiteral("/tour");
    QDir().mkpath(dir);
    return dir;
}

const char* appearanceName(VelmoraBrightness b)
{
    return b == VelmoraBrightness::dark ? "dark" : "light";
}

// Every text role on every surface it is drawn on, printed for review.
void printContrasts(VelmoraBrightness b)
{
    const VelmoraPalette& p = VelmoraPalette::forBrightness(b);
    const std::pair<const char*, QColor> texts[] = {
        {"text", p.text},       {"textSecondary", p.textSecondary}, {"textTertiary", p.textTertiary},
        {"accent", p.accent},   {"danger", p.danger},               {"success", p.success},
        {"warning", p.warning},
    };
    const std::pair<const char*, QColor> surfaces[] = {
        {"content", p.content}, {"group", p.group}, {"control", p.control}, {"bar", p.bar}, {"sidebar", p.sidebar},
    };
    std::printf("text contrast, %s appearance\n", appearanceName(b));
    for (const auto& [textName, text] : texts) {
        std::printf("  %-14s", textName);
        for (const auto& [surfaceName, surface] : surfaces)
            std::printf("  %s %5.2f", surfaceName, contrastRatio(text, surface));
        std::printf("\n");
    }
    std::printf("  %-14s  accent %5.2f\n", "onAccent", contrastRatio(p.onAccent, p.accent));
}

// The colours the palette leaves to the product: a disabled button, a
// read-only value and a placeholder, each on its own fill.
void checkChosenColours(VelmoraBrightness b)
{
    SCOPED_TRACE(appearanceName(b));
    const VelmoraPalette& p = VelmoraPalette::forBrightness(b);
    VelmoraButton disabled({.label = "Save", .kind = VelmoraButtonKind::primary});
    const VelmoraButton::Look look = disabled.look();
    EXPECT_GE(contrastRatio(look.content, onTop(p.content, look.fill)), 4.5) << "disabled button";
    TextController value(QStringLiteral("A value"));
    VelmoraTextField readOnly({.controller = &value, .enabled = false});
    const QPalette& field = readOnly.lineEdit()->palette();
    EXPECT_GE(contrastRatio(field.color(QPalette::Disabled, QPalette::Text), p.group), 4.5) << "read-only value";
    std::printf("placeholder on control, %s: %.2f\n", appearanceName(b),
                contrastRatio(field.color(QPalette::Active, QPalette::PlaceholderText), p.control));
}

class TourTest : public WindowEndToEndTest {
protected:
    // Lets answers, layouts and paints run.
    static void settle(int ms = 150) { QTest::qWait(ms); }

    void save(const QString& name) const
    {
        const QString path = tourDir() + QLatin1Char('/') + name + QStringLiteral(".png");
        EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    }

    // The form a row belongs to: the scrolling area around it (an editor's
    // body, sections included), or else the window.
    QWidget* formOf(const QWidget* row) const
    {
        for (QWidget* up = row->parentWidget(); up; up = up->parentWidget()) {
            if (qobject_cast<QAbstractScrollArea*>(up))
                return up;
        }
        return window.get();
    }

    // Every wrapped text of a form row gets the height of all its lines.
    static void checkWrappedTexts(const VelmoraFormRow* row, const QString& where)
    {
        for (const QLabel* text : row->findChildren<QLabel*>()) {
            if (!text->isVisible() || !text->wordWrap() || text->text().isEmpty())
                continue;
            EXPECT_GE(text->height(), text->heightForWidth(text->width()))
                << where.toStdString() << ": " << text->text().toStdString();
        }
    }

    // Inside an area scrolled sideways, where a text may be out of view.
    static bool inSidewaysScroll(const QWidget* widget)
    {
        for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
            const auto* area = qobject_cast<const QAbstractScrollArea*>(up);
            if (area && area->horizontalScrollBar()->maximum() > 0)
                return true;
        }
        return false;
    }

    // Every one-line text of the open sheet, or else of the window, is shown
    // whole or ends in "…".
    void checkOneLineTexts(const QString& where) const
    {
        QWidget* top = openSheet<VelmoraSheet>();
        if (!top)
            top = window.get();
        for (const VelmoraLabel* text : top->findChildren<VelmoraLabel*>()) {
            if (!text->isVisible() || text->wordWrap() || text->isElided() || text->text().isEmpty())
                continue;
            const QRect seen = text->visibleRegion().boundingRect();
            if (seen.isEmpty() || inSidewaysScroll(text))
                continue;
            EXPECT_GE(seen.width(), text->sizeHint().width())
                << where.toStdString() << ": " << text->text().toStdString();
        }
    }

    // The rows of one form keep their labels' right edge and their fields'
    // left edge, whatever a field's width.
    void checkFormRows(const QString& where) const
    {
        checkOneLineTexts(where);
        struct Edges {
            int labelRight;
            int field;
            QString first;
        };
        QHash<QWidget*, Edges> edgesOfForm;
        for (VelmoraFormRow* row : window->findChildren<VelmoraFormRow*>()) {
            if (!row->isVisible() || !row->child() || row->config().label.isEmpty())
                continue;
            checkWrappedTexts(row, where);
            const QWidget* label = row->labelWidget();
            const Edges edges{label->mapTo(window.get(), QPoint(label->width(), 0)).x(),
                              row->child()->mapTo(window.get(), QPoint(0, 0)).x(), row->config().label};
            const auto known = edgesOfForm.constFind(formOf(row));
            if (known == edgesOfForm.cend()) {
                edgesOfForm.insert(formOf(row), edges);
                continue;
            }
            EXPECT_EQ(edges.field, known->field) << where.toStdString() << ": the field of \""
                << row->config().label.toStdString() << "\" against that of \"" << known->first.toStdString() << '"';
            EXPECT_EQ(edges.labelRight, known->labelRight) << where.toStdString() << ": the label \""
                << row->config().label.toStdString() << "\" against \"" << known->first.toStdString() << '"';
        }
    }

    // Every badge of the rows in view fits its cell's room.
    static void checkBadges(VelmoraTableView* table, const QString& where)
    {
        const int rows = std::min<int>(int(table->shownKeys().size()), 20);
        for (int c = 0; c < int(table->viewConfig().columns.size()); ++c) {
            for (int at = 0; at < rows; ++at) {
                const VelmoraCell cell = table->cell(at, c);
                if (!cell.badge)
                    continue;
                // A badge wider than its room ends in "…" (never cut at
                // both sides); the room holds at least its ends and a letter.
                const int room = table->columnWidths().at(c) - 16;
                const int whole = VelmoraBadge::sizeFor(table, {cell.text, *cell.badge}).width();
                EXPECT_GE(room, VelmoraBadge::sizeFor(table, {QStringLiteral("W…"), *cell.badge}).width())
                    << where.toStdString() << ": " << cell.text.toStdString();
                if (whole > room)
                    std::printf("%s: badge \"%s\" elided (%d of %d px)\n", qPrintable(where), qPrintable(cell.text),
                                room, whole);
            }
        }
    }

    // The texts of a column's rows in view fit it whole.
    static void checkWholeTexts(VelmoraTableView* table, const QString& column, const QString& where)
    {
        int index = -1;
        for (int c = 0; c < int(table->viewConfig().columns.size()); ++c) {
            if (table->viewConfig().columns.at(c).id == column)
                index = c;
        }
        ASSERT_GE(index, 0);
        const QFontMetrics metrics(VelmoraText::body(table).font);
        const int room = table->columnWidths().at(index) - 16;
        for (int at = 0; at < std::min<int>(int(table->shownKeys().size()), 20); ++at) {
            const QString text = table->cell(at, index).text;
            EXPECT_LE(metrics.horizontalAdvance(text), room) << where.toStdString() << ": " << text.toStdString();
        }
    }

    // The open editor shows its form whole; the table gives way and keeps
    // its name column.
    void checkEditorWhole(VelmoraTableView* table, const QString& stop) const
    {
        auto* editor = find<QWidget>("channel-editor");
        ASSERT_TRUE(editor) << stop.toStdString();
        for (auto* area : editor->findChildren<VelmoraScrollArea*>())
            EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << stop.toStdString() << ": the form scrolls sideways";
        EXPECT_GE(table->headerRect(QStringLiteral("name")).width(), 160) << stop.toStdString();
    }

    void visitChannels(const QString& stop, const WindowSize& size)
    {
        auto* table = find<VelmoraTableView>("channels-table");
        ASSERT_TRUE(table);
        ASSERT_TRUE(waitFor([&] { return !table->shownKeys().isEmpty(); }));
        settle();
        checkBadges(table, stop);
        if (size.width == 1040) {
            EXPECT_GE(table->headerRect(QStringLiteral("name")).width(), 160) << stop.toStdString();
        }
        save(stop + QStringLiteral("-channels"));
        clickRow(table, table->shownKeys().at(0));
        settle(300);
        checkFormRows(stop + QStringLiteral(" editor"));
        checkEditorWhole(table, stop);
        save(stop + QStringLiteral("-channels-editor"));
        clickRow(table, table->shownKeys().at(1), Qt::ControlModifier);
        settle(300);
        save(stop + QStringLiteral("-channels-several"));
        clickRow(table, table->shownKeys().at(0));
        settle();
    }

    void visitAudit(const QString& stop, const WindowSize& size)
    {
        auto* table = find<VelmoraTableView>("audit-table");
        ASSERT_TRUE(table);
        ASSERT_TRUE(waitFor([&] { return !table->shownKeys().isEmpty(); }));
        settle();
        if (size.width >= 1280) {
            checkWholeTexts(table, QStringLiteral("time"), stop);
        }
        save(stop + QStringLiteral("-audit"));
    }

    // The sheet that a button opens, checked and saved as `name`, then
    // left with Escape.
    void visitSheet(const QString& stop, const char* button, const char* name)
    {
        QWidget* opener = find(button);
        ASSERT_TRUE(opener) << button;
        click(opener);
        ASSERT_TRUE(waitFor([&] { return openSheet<VelmoraSheet>() != nullptr; })) << name;
        settle(300);
        checkFormRows(stop + QLatin1Char(' ') + QLatin1String(name));
        save(stop + QLatin1Char('-') + QLatin1String(name));
        press(QKeyCombination(Qt::Key_Escape));
        ASSERT_TRUE(waitFor([&] { return openSheet<VelmoraSheet>() == nullptr; })) << name;
        settle();
    }

    void visitPackages(const QString& stop)
    {
        QWidget* list = find("packages-list");
        ASSERT_TRUE(list);
        ASSERT_TRUE(waitFor([&] { return !list->findChildren<VelmoraRow*>().isEmpty(); }));
        settle();
        save(stop + QStringLiteral("-packages"));
        click(list->findChildren<VelmoraRow*>().first());
        ASSERT_TRUE(waitFor([&] { return find("package-editor") != nullptr; }));
        settle(300);
        checkFormRows(stop + QStringLiteral(" package editor"));
        save(stop + QStringLiteral("-package-editor"));
    }

    void visit(const char* section, VelmoraBrightness b, const WindowSize& size)
    {
        const QString stop = QStringLiteral("%1-%2x%3").arg(appearanceName(b)).arg(size.width).arg(size.height);
        SCOPED_TRACE((stop + QLatin1Char(' ') + QLatin1String(section)).toStdString());
        goTo(section);
        settle(300);
        if (qstrcmp(section, "channels") == 0)
            visitChannels(stop, size);
        else if (qstrcmp(section, "audit") == 0)
            visitAudit(stop, size);
        else if (qstrcmp(section, "packages") == 0)
            visitPackages(stop);
        else
            save(stop + QLatin1Char('-') + QLatin1String(section));
        if (qstrcmp(section, "bundles") == 0)
            visitSheet(stop, "bundle-new", "bundle-sheet");
        else if (qstrcmp(section, "users") == 0)
            visitSheet(stop, "user-new", "user-sheet");
        checkFormRows(stop + QLatin1Char(' ') + QLatin1String(section));
    }

    void checkMenuBar(VelmoraBrightness b) const
    {
        const VelmoraPalette& p = VelmoraPalette::forBrightness(b);
        ConsoleMenuBar* bar = app->menuBar();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->palette().color(QPalette::Window), p.content);
        EXPECT_EQ(bar->palette().color(QPalette::ButtonText), p.text);
        const QImage shot = bar->grab().toImage();
        const QColor fill = shot.pixelColor(shot.width() - 3, shot.height() / 2);
        EXPECT_EQ(fill.lightness() < 128, b == VelmoraBrightness::dark) << fill.name().toStdString();
        EXPECT_GE(contrastRatio(p.text, fill), 4.5);
    }
};

TEST_F(TourTest, EverySectionAtEverySizeInBothAppearances)
{
    openWindow();
    signInThroughTheScreen("olivia"); // an owner: every section
    for (VelmoraBrightness b : {VelmoraBrightness::light, VelmoraBrightness::dark}) {
        VelmoraAppearance::instance()->setOverride(b);
        settle();
        printContrasts(b);
        checkChosenColours(b);
        checkMenuBar(b);
        for (const WindowSize& size : tourSizes) {
            window->resize(size.width, size.height);
            settle();
            for (const char* section : tourSections)
                visit(section, b, size);
        }
    }
    VelmoraAppearance::instance()->setOverride(std::nullopt);
}

} // namespace
} // namespace quillane::test
