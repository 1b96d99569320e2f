#include "console/ui/widgets/MonospaceText.h"

#include <QFontDatabase>

namespace quillane {

MonospaceText::MonospaceText(Config config, QWidget* parent)
    : VelmoraSelectableText({.text = config.text, .style = config.style, .breakAnywhere = true}, parent)
{
    applyFamily();
    // The label resolves its style again when the appearance changes, which
    // sets the platform font back; the family goes on top each time.
    VelmoraTheme::follow(this, [this] { applyFamily(); });
}

void MonospaceText::configure(const Config& config)
{
    VelmoraSelectableText::configure({.text = config.text, .style = config.style, .breakAnywhere = true});
    applyFamily();
}

void MonospaceText::applyFamily()
{
    QFont f = font();
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    f.setFamilies({QStringLiteral("Menlo"), fixed});
    f.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    setFont(f);
}

} // namespace quillane
