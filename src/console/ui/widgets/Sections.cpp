/*
 * FormHeading wraps a headline label in a column with the section gap above and the heading gap
 * below. FactRow fills a VelmoraFormRow at a fixed label width with a selectable body text.
 * FactRow's configure rewrites the label and the value in place, so a row can be reused for new
 * data.
 */
#include "console/ui/widgets/Sections.h"

#include "kit/Tokens.h"

#include <QVBoxLayout>

namespace quillane {

namespace {

constexpr int headingSpaceAbove = tokens::screen::sectionGap;
constexpr int headingSpaceBelow = tokens::screen::sectionHeadingGap;

QString shownValue(const QString& value)
{
    // Only an empty string becomes "-"; a value of blanks is kept as it is.
    return value.isEmpty() ? QStringLiteral("-") : value;
}

} // namespace

FormHeading::FormHeading(const QString& text, QWidget* parent)
    : QWidget(parent), m_label(new VelmoraLabel(text, {VelmoraTextRole::headline}, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, headingSpaceAbove, 0, headingSpaceBelow);
    column->setSpacing(0);
    m_label->setWordWrap(true);
    column->addWidget(m_label);
}

void FormHeading::setText(const QString& text)
{
    m_label->setText(text);
}

FactRow::FactRow(const QString& label, const QString& value, QWidget* parent)
    : VelmoraFormRow(parent),
      m_value(new VelmoraSelectableText({.text = shownValue(value), .style = {VelmoraTextRole::body}}))
{
    // The constructor and configure pass the same labelWidth, so fact rows line up.
    VelmoraFormRow::configure({.label = label, .labelWidth = labelWidth});
    setChild(m_value);
}

void FactRow::configure(const QString& label, const QString& value)
{
    VelmoraFormRow::configure({.label = label, .labelWidth = labelWidth});
    m_value->configure({.text = shownValue(value), .style = {VelmoraTextRole::body}});
}

} // namespace quillane
