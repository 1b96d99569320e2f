#pragma once
// Status decorations coloured by a tone: the small badge, only as wide as
// its text, and the full-width banner whose text wraps.
//
//   badge:  ( padX 6 | caption 600 in tone | padX 6 )   padY 1, radius 8, fill tone × 0.15
//           given less room than its text, it elides the text (…)
//   banner: [ padX 10 | body in tone, wrapping | padX 10 ]  padY 7, radius 6,
//           fill tone × 0.12, 1 px border tone × 0.4
//
// Assistive tools hear a banner as a notification: they read it out when it
// appears (Qt tells them it shows) and when its text changes while shown.

#include "kit/Text.h"
#include "kit/Theme.h"

#include <QWidget>

namespace quillane {

class VelmoraBadge : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString text{};
        VelmoraTone tone = VelmoraTone::neutral;
    };

    explicit VelmoraBadge(QWidget* parent = nullptr);
    explicit VelmoraBadge(Config config, QWidget* parent = nullptr);

    void configure(const Config& config);
    const Config& config() const { return m_config; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // A badge's size and look, for controls that paint badges themselves
    // (table cells).
    static QSize sizeFor(const QWidget* context, const Config& config);
    static void paint(QPainter& painter, const QRect& rect, const QWidget* context, const Config& config);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static VelmoraTextStyle textStyle(const QWidget* context, VelmoraTone tone);
    Config m_config;
};

class VelmoraBanner : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString text{};
        VelmoraTone tone = VelmoraTone::accent;
    };

    explicit VelmoraBanner(QWidget* parent = nullptr);
    explicit VelmoraBanner(Config config, QWidget* parent = nullptr);

    void configure(const Config& config);
    const Config& config() const { return m_config; }
    VelmoraLabel* label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Config m_config;
    VelmoraLabel* m_label;
};

} // namespace quillane
