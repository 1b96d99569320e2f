#pragma once
// The labelled form row and read-only selectable text.
//
//   row:  5 px above and below, columns aligned at the top
//   ┌ labelWidth ──────────┐┌ rest ─────────────────┐
//   │ 5 px                 ││ child                 │
//   │      label (right) 10││ 3 px                  │
//   │                      ││ help (caption)        │
//   └──────────────────────┘└───────────────────────┘
//   the field starts at the column's left edge whatever its width, so the
//   labels of a form share one right edge and its fields one left edge

#include "kit/Text.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace quillane {

class VelmoraFormRow : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString label{};
        QString help{};        // empty: none
        int labelWidth = 150;
    };

    explicit VelmoraFormRow(QWidget* parent = nullptr);
    VelmoraFormRow(Config config, QWidget* child, QWidget* parent = nullptr);

    void configure(const Config& config);
    const Config& config() const { return m_config; }

    // The field; the row takes it over. A replaced field is deleted later.
    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }

    VelmoraLabel* labelWidget() const { return m_label; }
    VelmoraLabel* helpLabel() const { return m_help; }

private:
    Config m_config;
    QWidget* m_labelColumn;
    VelmoraLabel* m_label;
    VelmoraLabel* m_help;
    QVBoxLayout* m_field;
    QPointer<QWidget> m_child;
};

// Text that the user can select and copy but not change. Setting an equal
// text keeps the user's selection; a new text replaces it (and the
// selection goes).
//
// Prose wraps between words. An identifier (a command to copy, a generated
// password, a URI) sets `breakAnywhere`: it wraps at whichever character
// fills the line, never early at a hyphen.
class VelmoraSelectableText : public VelmoraLabel {
    Q_OBJECT
public:
    struct Config {
        QString text{};
        VelmoraTextRecipe style{};
        bool breakAnywhere = false;
    };

    explicit VelmoraSelectableText(QWidget* parent = nullptr);
    explicit VelmoraSelectableText(Config config, QWidget* parent = nullptr);

    void configure(const Config& config);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;

private:
    void restyleSelection();
    // The label lays its text out again (and back to word wrapping) after
    // a new text, font or size; the wrap mode goes on top once it has.
    void applyWrap() const;

    bool m_breakAnywhere = false;
    mutable bool m_wrapDirty = true;
};

} // namespace quillane
