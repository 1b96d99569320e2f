#pragma once
// Typing into a kit text field in tests.

#include "kit/TextField.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace quillane::test {

// Types `text` into a kit text field as the user would, replacing its text.
inline void typeText(VelmoraTextField* field, const QString& text)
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

} // namespace quillane::test
