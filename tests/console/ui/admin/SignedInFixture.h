#pragma once
// A signed-in session on fakes (the owner "ana") behind a themed test window
// with a navigator, for the sheets and screens of account administration.

#include "console/state/SessionFixtures.h"
#include "kit/KitTestSupport.h"
#include "kit/TextField.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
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
    static void type(VelmoraTextField* field, const QString& text)
    {
        ASSERT_NE(field, nullptr);
        ASSERT_NE(field->lineEdit(), nullptr);
        QLineEdit* edit = field->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            QTest::keyClicks(edit, text);
            return;
        }
        // Qt Test types ASCII only; other text arrives as one key event.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
    }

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
