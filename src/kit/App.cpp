#include "kit/App.h"

#include <QLocale>
#include <QVBoxLayout>

namespace quillane {

VelmoraApp::VelmoraApp(Config config, QWidget* home, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_scope(new VelmoraTheme(this, m_config.theme)),
      m_navigator(new VelmoraNavigator)
{
    // The console speaks English (United States) whatever the platform
    // locale; the standard controls below take their texts from it.
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_scope);

    m_navigator->setHome(home);
    QWidget* wrapped = m_config.builder ? m_config.builder(m_navigator) : nullptr;
    m_scope->setChild(wrapped ? wrapped : m_navigator);
}

void VelmoraApp::showEvent(QShowEvent* event)
{
    if (!m_config.title.isEmpty())
        window()->setWindowTitle(m_config.title);
    QWidget::showEvent(event);
}

} // namespace quillane
