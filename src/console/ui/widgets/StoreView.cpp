/*
 * Builds and updates the danger banner for a store's load error; the banner sits in a padded box
 * that stays hidden until showStoreError is given an error.
 */
#include "console/ui/widgets/StoreView.h"

#include "kit/Badge.h"
#include "kit/Tokens.h"

#include <QVBoxLayout>

namespace quillane {

VelmoraBanner* addErrorBanner(QBoxLayout* layout, const QString& name)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(tokens::screen::bar);
    auto* banner = new VelmoraBanner({.tone = VelmoraTone::danger});
    banner->setObjectName(name);
    column->addWidget(banner);
    box->hide();
    layout->addWidget(box);
    return banner;
}

void showStoreError(VelmoraBanner* banner, const std::optional<ApiError>& error)
{
    banner->configure({.text = error ? error->message() : QString(), .tone = VelmoraTone::danger});
    // The box, not the banner, is shown or hidden, so its padding takes no room while there is no
    // error.
    banner->parentWidget()->setVisible(error.has_value());
}

} // namespace quillane
