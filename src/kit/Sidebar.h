#pragma once
// The sidebar of sections.
//
//   fill `sidebar`; header, then the entries (scrolling, padded 8 x 6), then footer
//   entry: 1 px margin above and below, radius 6, padding 8 x 5:
//   │8│ glyph 15 │8│ label (body, …)                │ badge (caption) │8│
//
// The sidebar never changes the selection itself: a click reports the
// entry's id through `onSelect`, and the owner configures the sidebar with
// the new `selectedId`. Without `onSelect` the entries ignore clicks.

#include "kit/Children.h"
#include "kit/Icon.h"
#include "kit/ScrollArea.h"
#include "kit/Theme.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace quillane {

class VelmoraPressable;

struct VelmoraSidebarItem {
    QString id{};
    QString label{};
    VelmoraGlyph icon = VelmoraGlyph::none;
    QString badge{}; // empty: none
    friend bool operator==(const VelmoraSidebarItem&, const VelmoraSidebarItem&) = default;
};

// One entry; its object name is "sidebar-" followed by the entry's id.
class VelmoraSidebarRow : public QWidget {
    Q_OBJECT
public:
    explicit VelmoraSidebarRow(QWidget* parent = nullptr);

    void configure(const VelmoraSidebarItem& item, bool selected, std::function<void()> onTap);
    const VelmoraSidebarItem& item() const { return m_item; }
    bool isSelected() const { return m_selected; }
    bool isHovered() const;
    // Whether a click selects it, and selects it as a click does.
    bool isActionable() const;
    void activate();

    // The painted entry (inside the 1 px margins).
    QRect entryRect() const;
    QColor fillColor() const; // transparent when there is none

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VelmoraSidebarItem m_item;
    bool m_selected = false;
    VelmoraPressable* m_pointer;
};

class VelmoraSidebar : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QList<VelmoraSidebarItem> items{};
        QString selectedId{};
        std::function<void(const QString& id)> onSelect{};
    };

    explicit VelmoraSidebar(QWidget* parent = nullptr);
    explicit VelmoraSidebar(Config config, QWidget* parent = nullptr);

    void configure(Config config);
    const Config& config() const { return m_config; }

    // Both are taken over; a replaced one is deleted later.
    void setHeader(QWidget* header);
    void setFooter(QWidget* footer);

    VelmoraSidebarRow* row(const QString& id) const { return m_rows.find(id); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Config m_config;
    QVBoxLayout* m_column;
    QVBoxLayout* m_entries;
    VelmoraScrollArea* m_scroll;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_footer;
    VelmoraKeyedWidgets<VelmoraSidebarRow> m_rows;
    QList<QPointer<QWidget>> m_shownRows;
};

} // namespace quillane
