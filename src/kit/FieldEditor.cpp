#include "kit/FieldEditor.h"

#include "kit/Caret.h"
#include "kit/Paint.h"
#include "kit/Theme.h"

#include <QLineEdit>

namespace quillane::kitfield {

QLineEdit* makeLineEdit(QWidget* parent)
{
    auto* line = new VelmoraLineEdit(parent);
    line->setFrame(false);
    line->setAttribute(Qt::WA_MacShowFocusRect, false);
    return line;
}

QPalette editorPalette(const QWidget* context, QPalette pal)
{
    const VelmoraPalette& p = VelmoraTheme::of(context);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        pal.setColor(group, QPalette::Base, Qt::transparent);
        pal.setColor(group, QPalette::Window, Qt::transparent);
        // A disabled field shows a value that cannot be changed (a viewer's
        // form): it reads as a value, dimmer than editable text, never in
        // the placeholder's colour.
        pal.setColor(group, QPalette::Text, disabled ? p.textSecondary : p.text);
        pal.setColor(group, QPalette::PlaceholderText, p.textTertiary);
        pal.setColor(group, QPalette::Highlight, kitpaint::over(p.control, p.selection));
        pal.setColor(group, QPalette::HighlightedText, p.text);
    }
    return pal;
}

} // namespace quillane::kitfield
