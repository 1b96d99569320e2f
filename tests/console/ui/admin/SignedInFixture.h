#pragma once
// A signed-in session on fakes (the owner "ana") behind a themed test window
// with a navigator, for the sheets and screens of account administration.

#include "console/state/SessionFixtures.h"
#include "kit/KitTestSupport.h"
#include "console/ui/admin/TypeText.h"

#include <QTest>

namespace quillane::test {

class SignedInFixture : public SessionControllerFixture {
protected:
    void SetUp() override
    {
        VelmoraTheme::installStyle();
        VelmoraAppearance::instance()->setOverride(VelmoraBrightness::light);
        VelmoraRoute::setTransitionOverride(0);
        window.show();
        signIn();
        ASSERT_NE(controller->workspace(), nullptr);
    }

    void TearDown() override
    {
        // Open pages go with the window; their answers arrive on the next
        // turns of the event loop, while the fixture still exists.
        window.window.reset();
        pumpEvents();
        VelmoraRoute::setTransitionOverride(std::nullopt);
        VelmoraAppearance::instance()->setOverride(std::nullopt);
    }

    // Types `text` into a kit text field as the user would.
    static void type(VelmoraTextField* field, const QString& text) { typeText(field, text); }

    template <class W = QWidget>
    W* find(const char* name) const
    {
        return window.window->findChild<W*>(QString::fromLatin1(name));
    }

    // The sheet of type S on a page that is open (not one still closing).
    template <class S>
    S* openSheet() const
    {
        for (S* sheet : window.window->findChildren<S*>()) {
            auto* page = qobject_cast<VelmoraRoute*>(sheet->parentWidget());
            if (page && !page->isClosing())
                return sheet;
        }
        return nullptr;
    }

    KitWindow window{QSize(1000, 700)};
};

} // namespace quillane::test
