// Screens configure their controls again on every change of what they show,
// with new callbacks each time. A control draws again when its look changes,
// and only then: a board of hundreds of controls would otherwise draw all of
// them on every change of the catalogue.

#include "KitTestSupport.h"

#include "kit/Badge.h"
#include "kit/Button.h"
#include "kit/TextController.h"
#include "kit/TextField.h"
#include "kit/Toggles.h"

#include <QHBoxLayout>
#include <QScreen>

#include <functional>
#include <memory>

namespace quillane::test {
namespace {

using ReconfigureTest = KitTest;

// Grabs what the screen holds for the window after pending events, so partial repaints show as
// they really are.
QImage shownImage(QWidget* window)
{
    pumpEvents();
    return window->screen()->grabWindow(window->winId()).toImage();
}

// A control factory, a reconfigure that keeps the look (only fresh callbacks) and one that changes
// it.
struct ReconfigureCase {
    const char* name;
    std::function<QWidget*()> make;
    std::function<void(QWidget*)> sameLook; // new callbacks, nothing else
    std::function<void(QWidget*)> newLook;
};

TEST_F(ReconfigureTest, aControlDrawsAgainExactlyWhenItsLookChanges)
{
    // All text-field cases share this controller, so field() differs only in enabled and error.
    TextController text(QStringLiteral("100"));
    const auto field = [&](bool enabled, const QString& error) {
        return VelmoraTextField::Config{.controller = &text, .enabled = enabled, .error = error,
                                        .onChanged = [](const QString&) {}};
    };
    // The sameLook step replays the creation config with new lambdas. For the button it sets a
    // fresh non-empty action, while newLook removes the action.
    const ReconfigureCase cases[] = {
        {"badge, new text", [] { return new VelmoraBadge({.text = "12"}); },
         [](QWidget* w) { static_cast<VelmoraBadge*>(w)->configure({.text = "12"}); },
         [](QWidget* w) { static_cast<VelmoraBadge*>(w)->configure({.text = "13"}); }},
        {"badge, new tone", [] { return new VelmoraBadge({.text = "12"}); },
         [](QWidget* w) { static_cast<VelmoraBadge*>(w)->configure({.text = "12"}); },
         [](QWidget* w) { static_cast<VelmoraBadge*>(w)->configure({.text = "12", .tone = VelmoraTone::danger}); }},
        {"button, action taken away", [] { return new VelmoraButton({.label = "Edit", .onPressed = [] {}}); },
         [](QWidget* w) { static_cast<VelmoraButton*>(w)->setOnPressed([] {}); },
         [](QWidget* w) { static_cast<VelmoraButton*>(w)->setOnPressed({}); }},
        {"button, new kind", [] { return new VelmoraButton({.label = "Edit", .onPressed = [] {}}); },
         [](QWidget* w) { static_cast<VelmoraButton*>(w)->configure({.label = "Edit", .onPressed = [] {}}); },
         [](QWidget* w) {
             // Only the kind differs from the creation config.
             static_cast<VelmoraButton*>(w)->configure(
                 {.label = "Edit", .kind = VelmoraButtonKind::primary, .onPressed = [] {}});
         }},
        {"switch, new value", [] { return new VelmoraSwitch({.label = "Move", .onChanged = [](bool) {}}); },
         [](QWidget* w) { static_cast<VelmoraSwitch*>(w)->configure({.label = "Move", .onChanged = [](bool) {}}); },
         [](QWidget* w) {
             // Only value differs from the creation config.
             static_cast<VelmoraSwitch*>(w)->configure({.value = true, .label = "Move", .onChanged = [](bool) {}});
         }},
        {"text field, an error", [&] { return new VelmoraTextField(field(true, {})); },
         [&](QWidget* w) { static_cast<VelmoraTextField*>(w)->configure(field(true, {})); },
         [&](QWidget* w) { static_cast<VelmoraTextField*>(w)->configure(field(true, "Too large")); }},
        {"text field, disabled", [&] { return new VelmoraTextField(field(true, {})); },
         [&](QWidget* w) { static_cast<VelmoraTextField*>(w)->configure(field(true, {})); },
         [&](QWidget* w) { static_cast<VelmoraTextField*>(w)->configure(field(false, {})); }},
    };
    for (const ReconfigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        KitWindow window({300, 120});
        auto* row = new QHBoxLayout(window.home());
        QWidget* control = c.make();
        row->addWidget(control);
        row->addStretch(1);
        window.show();
        // The baseline is grabbed before the counter is installed, so the first paints are not
        // counted.
        const QImage before = shownImage(window.window.get());
        // The filter goes on the control and every child widget, because a repaint of any inner
        // part would also count.
        PaintCount counter;
        for (QWidget* w : control->findChildren<QWidget*>())
            w->installEventFilter(&counter);
        control->installEventFilter(&counter);

        c.sameLook(control);
        // Events are pumped so that any repaint sameLook scheduled would reach the counter before
        // the check.
        pumpEvents();
        EXPECT_EQ(counter.paints, 0) << "the same look draws nothing";

        c.newLook(control);
        // shownImage pumps events itself, so the new look has been painted when it is compared.
        EXPECT_TRUE(shownImage(window.window.get()) != before) << "a new look shows";
    }
}

} // namespace
} // namespace quillane::test
