#pragma once
// Controlled choices: the switch, the checkbox and the segmented control.
//
// None of them ever changes its own value. A click (or Space, or an arrow
// key on a segmented control) reports the value the user asked for through
// `onChanged`; the owner decides and pushes the value back with
// `configure`.
//
// A segmented control is one Tab stop, as a group of radio buttons is: the
// focus (its ring, and the part that assistive tools hear focused) lies on
// the chosen segment, or on the first while none is chosen; the arrow keys,
// Home and End choose another. Without `onChanged` the control is disabled: it ignores the
// pointer and the keyboard, and says so in its look.

#include "kit/Text.h"
#include "kit/Theme.h"

#include <QWidget>

#include <functional>
#include <utility>

namespace quillane {

// What the switch and the checkbox share: a painted part followed by a
// label, a value that only `configure` changes, and a click or Space that
// asks `onChanged` for the opposite value.
class VelmoraToggle : public QWidget {
    Q_OBJECT
public:
    struct Config {
        bool value = false;
        QString label{};
        std::function<void(bool)> onChanged{};
    };

    const Config& config() const { return m_config; }
    bool value() const { return m_config.value; }

    VelmoraLabel* labelWidget() const { return m_label; }

    // Asks `onChanged` for the opposite value, as a click does.
    void requestToggle();

protected:
    explicit VelmoraToggle(QWidget* parent);

    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Whether `config` shows other than the current one.
    bool looksOtherThan(const Config& config) const;

    Config m_config;
    VelmoraLabel* m_label;
};

//   [ switch 42 x 26 ] 4 [ label (body; textTertiary while disabled) ]
class VelmoraSwitch : public VelmoraToggle {
    Q_OBJECT
public:
    explicit VelmoraSwitch(QWidget* parent = nullptr);
    explicit VelmoraSwitch(Config config, QWidget* parent = nullptr);

    void configure(Config config);

    QRect switchRect() const;
    // The painted track inside the switch's box.
    QRectF trackRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

//   [ box 14 x 14 ] 6 [ label (body; textTertiary while disabled) ]
class VelmoraCheckbox : public VelmoraToggle {
    Q_OBJECT
public:
    explicit VelmoraCheckbox(QWidget* parent = nullptr);
    explicit VelmoraCheckbox(Config config, QWidget* parent = nullptr);

    void configure(Config config);

    QRect boxRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The segmented control by segment index; `VelmoraSegmented<T>` below maps
// values onto it.
//
//   track (selectionInactive, radius 9, 2 px inset) holding equal segments;
//   the thumb (white, or FF636366 when dark) lies under the selected one;
//   each segment: 10 x 2 padding around 13 px text in `text`.
class VelmoraSegmentedControl : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QStringList segments{};
        int selected = -1;                // -1: none
        std::function<void(int)> onChosen{}; // none: disabled, drawn at half opacity
    };

    explicit VelmoraSegmentedControl(QWidget* parent = nullptr);

    void configureIndices(Config config);
    const Config& indexConfig() const { return m_config; }

    // Rectangle of segment `index`, for tests and hit testing.
    QRect segmentRect(int index) const;
    // Reports segment `index` as chosen, as a click on it does.
    void choose(int index);
    // The segment that holds the focus while the control does: the chosen
    // one, else the first; -1 without segments.
    int focusedSegment() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int segmentWidth() const;
    // The segment a navigation key asks for; -1 for any other key.
    int segmentForKey(int key) const;
    // Tells assistive tools which segment holds the focus.
    void focusSegment();

    Config m_config;
};

template <typename T>
class VelmoraSegmented : public VelmoraSegmentedControl {
public:
    struct Config {
        QList<std::pair<T, QString>> segments{}; // in display order
        T value{};                             // none selected when not among the keys
        std::function<void(const T&)> onChanged{};
    };

    explicit VelmoraSegmented(QWidget* parent = nullptr) : VelmoraSegmentedControl(parent) {}
    explicit VelmoraSegmented(Config config, QWidget* parent = nullptr) : VelmoraSegmentedControl(parent)
    {
        configure(std::move(config));
    }

    void configure(Config config)
    {
        m_typed = std::move(config);
        VelmoraSegmentedControl::Config indices;
        for (int i = 0; i < m_typed.segments.size(); ++i) {
            indices.segments.append(m_typed.segments[i].second);
            if (indices.selected < 0 && m_typed.segments[i].first == m_typed.value)
                indices.selected = i;
        }
        if (m_typed.onChanged) {
            indices.onChosen = [this](int index) {
                const auto changed = m_typed.onChanged;
                const T chosen = m_typed.segments.at(index).first;
                changed(chosen);
            };
        }
        configureIndices(std::move(indices));
    }

    const Config& config() const { return m_typed; }

private:
    Config m_typed;
};

} // namespace quillane
