#pragma once
// Building blocks of the editor forms: a block heading and a read-only
// label-and-value row.
//
//   heading:  16 px / headline text / 4 px
//   fact row: VelmoraFormRow, label column 150 px, value as selectable body
//             text ("-" when empty)

#include "kit/FormRow.h"
#include "kit/Text.h"

#include <QWidget>

namespace quillane {

class FormHeading : public QWidget {
    Q_OBJECT
public:
    explicit FormHeading(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    VelmoraLabel* label() const { return m_label; }

private:
    VelmoraLabel* m_label;
};

class FactRow : public VelmoraFormRow {
    Q_OBJECT
public:
    static constexpr int labelWidth = 150;

    FactRow(const QString& label, const QString& value, QWidget* parent = nullptr);

    void configure(const QString& label, const QString& value);
    VelmoraSelectableText* valueText() const { return m_value; }

private:
    VelmoraSelectableText* m_value;
};

} // namespace quillane
