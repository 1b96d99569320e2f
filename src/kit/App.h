#pragma once
// The kit's application root: installs the theme around the window content
// and holds the one navigator onto which every sheet and dialog is pushed.
//
//   VelmoraApp
//   └ VelmoraTheme scope (kit QPalette, body font, en_US)
//     └ builder(navigator)   wrappers around the navigator, outermost first
//       └ VelmoraNavigator
//         ├ home
//         └ modal layer (sheets, dialogs, menus)

#include "kit/Navigator.h"
#include "kit/Theme.h"

#include <QWidget>

#include <functional>

namespace quillane {

class VelmoraApp : public QWidget {
    Q_OBJECT
public:
    // Gets the navigator and returns the widget that wraps it (and so every
    // page at once); it may return the navigator itself.
    using Builder = std::function<QWidget*(VelmoraNavigator* navigator)>;

    struct Config {
        QString title{};
        VelmoraThemeData theme{};
        Builder builder{};
    };

    VelmoraApp(Config config, QWidget* home, QWidget* parent = nullptr);

    // The navigator through which code above it (a menu bar) reaches the pages.
    VelmoraNavigator* navigator() const { return m_navigator; }
    VelmoraTheme* themeScope() const { return m_scope; }
    const Config& config() const { return m_config; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Config m_config;
    VelmoraTheme* m_scope;
    VelmoraNavigator* m_navigator;
};

} // namespace quillane
