#pragma once
// The screen frame: a background, an optional navigation bar and the body.
//
//   nav bar, 46 px, fill `bar`, 1 px `separator` along the bottom (inside):
//   │12│ leading 8 leading 8 │ title (body 600 14 px, …)      │ 8 trailing 8 trailing │12│
//   │  │                     │ subtitle (caption, …)          │                       │  │

#include "kit/Children.h"
#include "kit/Text.h"
#include "kit/Theme.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace quillane {

class VelmoraNavBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 46;

    struct Config {
        QString title{};
        QString subtitle{}; // empty: none
    };

    explicit VelmoraNavBar(QWidget* parent = nullptr);
    explicit VelmoraNavBar(Config config, QWidget* parent = nullptr);

    void configure(const Config& config);
    const Config& config() const { return m_config; }

    // The bar takes these widgets over; widgets dropped from a later list
    // are deleted later.
    void setLeading(const QList<QWidget*>& widgets);
    void setTrailing(const QList<QWidget*>& widgets);

    VelmoraLabel* titleLabel() const { return m_title; }
    VelmoraLabel* subtitleLabel() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Config m_config;
    QHBoxLayout* m_leading;
    QHBoxLayout* m_trailing;
    VelmoraLabel* m_title;
    VelmoraLabel* m_subtitle;
    QList<QPointer<QWidget>> m_leadingWidgets;
    QList<QPointer<QWidget>> m_trailingWidgets;
};

class VelmoraScaffold : public QWidget {
    Q_OBJECT
public:
    struct Config {
        std::optional<VelmoraRole> background{}; // none: `content`
    };

    explicit VelmoraScaffold(QWidget* parent = nullptr);
    explicit VelmoraScaffold(Config config, QWidget* parent = nullptr);

    void configure(const Config& config);
    const Config& config() const { return m_config; }

    // Both are taken over; a replaced one is deleted later.
    void setNavBar(VelmoraNavBar* navBar);
    void setBody(QWidget* body);
    VelmoraNavBar* navBar() const { return m_navBar; }
    QWidget* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Config m_config;
    QVBoxLayout* m_column;
    QPointer<VelmoraNavBar> m_navBar;
    QPointer<QWidget> m_body;
};

} // namespace quillane
