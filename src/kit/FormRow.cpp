#include "kit/FormRow.h"

#include "kit/Accessible.h"
#include "kit/Children.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillane {

namespace {

// The field in its column: at the column's left edge at its own width when
// it cannot take the column's whole width (a select, a switch), instead of
// centred. Its column still takes the row's whole remaining width, so that
// every row of a form puts its label and its field on the same lines.
class FieldItem : public QWidgetItem {
public:
    using QWidgetItem::QWidgetItem;

    QSize maximumSize() const override { return {QWIDGETSIZE_MAX, QWidgetItem::maximumSize().height()}; }

    void setGeometry(const QRect& rect) override
    {
        QRect left = rect;
        left.setWidth(std::min(rect.width(), QWidgetItem::maximumSize().width()));
        QWidgetItem::setGeometry(left);
    }
};

} // namespace

VelmoraFormRow::VelmoraFormRow(QWidget* parent) : VelmoraFormRow(Config{}, nullptr, parent) {}

VelmoraFormRow::VelmoraFormRow(Config config, QWidget* child, QWidget* parent)
    : QWidget(parent),
      m_labelColumn(new QWidget(this)),
      m_label(new VelmoraLabel(QString(), {VelmoraTextRole::body, VelmoraRole::textSecondary}, m_labelColumn)),
      m_help(new VelmoraLabel(QString(), {VelmoraTextRole::caption}, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, tokens::padding::formRow, 0, tokens::padding::formRow);
    row->setSpacing(0);

    auto* labelLayout = new QVBoxLayout(m_labelColumn);
    labelLayout->setContentsMargins(0, tokens::padding::formLabelTop, tokens::gap::formLabel, 0);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_label->setWordWrap(true);
    labelLayout->addWidget(m_label);
    labelLayout->addStretch(1);
    row->addWidget(m_labelColumn, 0, Qt::AlignTop);

    m_field = new QVBoxLayout;
    m_field->setContentsMargins(0, 0, 0, 0);
    m_field->setSpacing(tokens::gap::formHelp);
    m_help->setWordWrap(true);
    m_field->addWidget(m_help);
    // Top-aligned by a stretch under it, not by the layout's alignment:
    // an aligned layout gets no more than its size hint's height, which
    // cuts a field whose text wraps onto more lines at the column's width.
    m_field->addStretch(1);
    row->addLayout(m_field, 1);

    configure(config);
    setChild(child);
}

void VelmoraFormRow::configure(const Config& config)
{
    const bool relabelled = config.label != m_config.label;
    m_config = config;
    m_labelColumn->setFixedWidth(config.labelWidth);
    m_label->setText(config.label);
    m_help->setText(config.help);
    m_help->setVisible(!config.help.isEmpty());
    if (relabelled)
        kitaccess::renameFields(m_child);
}

void VelmoraFormRow::fitLabels(QWidget* form)
{
    const QList<VelmoraFormRow*> rows = form->findChildren<VelmoraFormRow*>();
    int width = 0;
    for (const VelmoraFormRow* row : rows) {
        const QFontMetricsF metrics(row->m_label->font());
        const int oneLine = int(std::ceil(metrics.horizontalAdvance(row->m_config.label))) + tokens::gap::formLabel;
        width = std::max({width, row->m_config.labelWidth, oneLine});
    }
    for (VelmoraFormRow* row : rows) {
        Config config = row->m_config;
        config.labelWidth = width;
        row->configure(config);
    }
}

void VelmoraFormRow::setChild(QWidget* child)
{
    kitchildren::replaceOne<QWidget>(m_child, child, m_field, [this](QWidget* w) {
        w->setParent(this);
        m_field->insertItem(0, new FieldItem(w));
        w->show();
    });
    kitaccess::renameFields(m_child);
}

// --- selectable text ---

VelmoraSelectableText::VelmoraSelectableText(QWidget* parent) : VelmoraSelectableText(Config{}, parent) {}

VelmoraSelectableText::VelmoraSelectableText(Config config, QWidget* parent) : VelmoraLabel(parent)
{
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCursor(Qt::IBeamCursor);
    VelmoraTheme::follow(this, [this] { restyleSelection(); });
    configure(config);
}

void VelmoraSelectableText::configure(const Config& config)
{
    setRecipe(config.style);
    if (config.text != text()) {
        setText(config.text);
        setSelection(0, 0); // a new text starts without a selection
        m_wrapDirty = true;
    }
    if (config.breakAnywhere != m_breakAnywhere) {
        m_breakAnywhere = config.breakAnywhere;
        m_wrapDirty = true;
        updateGeometry();
        update();
    }
    restyleSelection();
}

void VelmoraSelectableText::applyWrap() const
{
    if (!m_wrapDirty || !m_breakAnywhere)
        return;
    m_wrapDirty = false;
    // Lays the text out the label's way first, so that it does not do so
    // again (and undo the wrap mode) on its next use.
    (void)VelmoraLabel::heightForWidth(std::max(width(), 1));
    auto* document = findChild<QTextDocument*>();
    if (!document)
        return;
    QTextOption option = document->defaultTextOption();
    if (option.wrapMode() != QTextOption::WrapAnywhere) {
        option.setWrapMode(QTextOption::WrapAnywhere);
        document->setDefaultTextOption(option);
    }
}

QSize VelmoraSelectableText::sizeHint() const
{
    applyWrap();
    return VelmoraLabel::sizeHint();
}

QSize VelmoraSelectableText::minimumSizeHint() const
{
    applyWrap();
    return VelmoraLabel::minimumSizeHint();
}

int VelmoraSelectableText::heightForWidth(int width) const
{
    applyWrap();
    return VelmoraLabel::heightForWidth(width);
}

bool VelmoraSelectableText::event(QEvent* event)
{
    applyWrap();
    const bool handled = VelmoraLabel::event(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::ContentsRectChange:
    case QEvent::StyleChange:
    case QEvent::Resize:
        m_wrapDirty = true;
        break;
    default:
        break;
    }
    return handled;
}

void VelmoraSelectableText::restyleSelection()
{
    const VelmoraPalette& p = VelmoraTheme::of(this);
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, p.accent);
        pal.setColor(group, QPalette::HighlightedText, p.onAccent);
    }
    setPalette(pal);
}

} // namespace quillane
