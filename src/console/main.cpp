// The entry of the application library.

#include "host_api/PluginRegistry.h"

#include <QLabel>
#include <QLayout>
#include <QWidget>

extern "C" Q_DECL_EXPORT void quillane_main(QWidget* contentArea, quillane::PluginRegistry* registry)
{
    Q_UNUSED(registry);
    auto* placeholder = new QLabel("Quillane", contentArea);
    placeholder->setObjectName("placeholder");
    placeholder->setTextFormat(Qt::PlainText);
    placeholder->setAlignment(Qt::AlignCenter);
    contentArea->layout()->addWidget(placeholder);
}
