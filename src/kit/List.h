#pragma once
// Simple list building blocks: the titled section box, the scrolling list,
// the clickable row and the empty-or-loading placeholder.
//
//   section:  │4│ title (body 600, textSecondary)
//             6 px
//             ╭ box: fill group, 1 px separator, radius 8 ─────────╮
//             │ child                                              │
//             │      ───────── 1 px separator from 12 px in ───────│
//             │ child                                              │
//             ╰────────────────────────────────────────────────────╯
//             margin (16 px below)
//
//   row:      │12│ title (body, …)             │ trailing │12│   8 px above and below
//             │  │ subtitle (caption, …)       │          │  │

#include "kit/Children.h"
#include "kit/ScrollArea.h"
#include "kit/Text.h"
#include "kit/Theme.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace quillane {

class VelmoraActivityIndicator;
class VelmoraPressable;

// A column of widgets with a 1 px `separator` line between neighbours,
// starting `lineInset` pixels in from the left edge.
class VelmoraSeparatedColumn : public QWidget {
    Q_OBJECT
public:
    explicit VelmoraSeparatedColumn(int lineInset, QWidget* parent = nullptr);

    // Taken over; widgets dropped from a later list are deleted later.
    void setChildren(const QList<QWidget*>& children);
    QList<QWidget*> items() const;

    // The painted lines, in this widget's coordinates.
    QList<QRect> separatorRects() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_lineInset;
    QVBoxLayout* m_layout;
    QList<QPointer<QWidget>> m_children;
};

class VelmoraSection : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString title{};
        QMargins margin{0, 0, 0, 16};
    };

    explicit VelmoraSection(QWidget* parent = nullptr);
    explicit VelmoraSection(Config config, QWidget* parent = nullptr);

    void configure(const Config& config);
    const Config& config() const { return m_config; }

    void setChildren(const QList<QWidget*>& children);

    VelmoraLabel* titleLabel() const { return m_title; }
    // The box around the children, in this widget's coordinates.
    QRect boxRect() const;
    // The separator lines, in this widget's coordinates.
    QList<QRect> separatorRects() const;

private:
    Config m_config;
    VelmoraLabel* m_title;
    QWidget* m_box;
    VelmoraSeparatedColumn* m_column;
};

// A vertically scrolling list with a separator between neighbours.
class VelmoraList : public VelmoraScrollArea {
    Q_OBJECT
public:
    explicit VelmoraList(QWidget* parent = nullptr);

    void setChildren(const QList<QWidget*>& children);
    QList<QRect> separatorRects() const { return m_column->separatorRects(); }
    VelmoraSeparatedColumn* column() const { return m_column; }

private:
    VelmoraSeparatedColumn* m_column;
};

class VelmoraRow : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString title{};
        QString subtitle{}; // empty: none
        bool selected = false;
        std::function<void()> onTap{}; // none: the row ignores clicks
    };

    explicit VelmoraRow(QWidget* parent = nullptr);
    explicit VelmoraRow(Config config, QWidget* parent = nullptr);

    void configure(Config config);
    const Config& config() const { return m_config; }

    // Taken over; a replaced one is deleted later.
    void setTrailing(QWidget* trailing);
    QWidget* trailing() const { return m_trailing; }

    bool isHovered() const;
    QColor fillColor() const; // transparent when there is none
    bool isSelected() const { return m_config.selected; }
    // Whether it has `onTap`, and runs it as a click does.
    bool isActionable() const;
    void activate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Config m_config;
    VelmoraLabel* m_title;
    VelmoraLabel* m_subtitle;
    QHBoxLayout* m_row;
    QPointer<QWidget> m_trailing;
    VelmoraPressable* m_pointer;
};

// The placeholder where a list is empty or still loading.
class VelmoraEmpty : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString message{};
        bool busy = false;
    };

    explicit VelmoraEmpty(QWidget* parent = nullptr);
    explicit VelmoraEmpty(Config config, QWidget* parent = nullptr);

    void configure(const Config& config);
    const Config& config() const { return m_config; }

    VelmoraActivityIndicator* indicator() const { return m_indicator; }
    VelmoraLabel* messageLabel() const { return m_message; }

private:
    Config m_config;
    VelmoraActivityIndicator* m_indicator;
    QWidget* m_gap;
    VelmoraLabel* m_message;
};

} // namespace quillane
