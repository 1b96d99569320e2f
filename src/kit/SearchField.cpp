/*
 * Wraps a QLineEdit in a rounded box. A magnifier is drawn at the left, and a clear glyph is drawn
 * at the right while there is text. The editor sits in a row whose side margins leave room for
 * both glyphs, so presses and moves over the glyphs reach this widget rather than the editor. Text
 * flows both ways: the binding pushes the controller's text in through pushToEditor, and the
 * user's typing goes out through userEdited to the binding and onChanged. The theme hook reruns
 * restyle, which resets the editor's font, palette and fixed heights.
 */
#include "kit/SearchField.h"

#include "kit/Accessible.h"
#include "kit/FieldEditor.h"
#include "kit/FocusRing.h"
#include "kit/Icon.h"
#include "kit/Paint.h"
#include "kit/Text.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace quillane {

namespace {

constexpr int searchGlyph = tokens::size::searchGlyph;
constexpr int glyphTextGap = tokens::gap::searchGlyphText;
constexpr int magnifierInset = tokens::inset::searchMagnifier;
constexpr int clearInset = tokens::inset::searchClear;
constexpr int glyphInsetY = tokens::inset::searchGlyphVertical;

} // namespace

VelmoraSearchField::VelmoraSearchField(QWidget* parent) : VelmoraSearchField(Config{}, parent) {}

// m_line is declared after m_binding, so the binding's lambda must not run before m_line is set.
// The controller is bound only in configure, at the end of this body.
VelmoraSearchField::VelmoraSearchField(Config config, QWidget* parent)
    : QWidget(parent),
      m_binding(this, [this](const QString& text) { pushToEditor(text); }),
      m_line(kitfield::makeLineEdit(this))
{
    kitaccess::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    auto* row = new QHBoxLayout(this);
    // Each side margin is the glyph inset plus the glyph plus the text gap, so the typed text
    // starts just after the magnifier and stops before the clear glyph.
    row->setContentsMargins(magnifierInset + searchGlyph + glyphTextGap, tokens::padding::search.top(),
                            clearInset + searchGlyph + glyphTextGap, tokens::padding::search.bottom());
    row->addWidget(m_line);
    // Focus given to the field goes to the editor, and copying the editor's policy makes Tab and
    // clicks treat the wrapper like the editor.
    setFocusProxy(m_line);
    setFocusPolicy(m_line->focusPolicy());
    connect(m_line, &QLineEdit::textEdited, this, &VelmoraSearchField::userEdited);
    connect(m_line, &QLineEdit::textChanged, this, [this] { update(); });
    VelmoraTheme::follow(this, [this] { restyle(); });
    VelmoraFocusRing::attach(this,
                             [this] { return VelmoraFocusRing::Shape{QRectF(rect()), tokens::radius::control}; });
    restyle();
    configure(std::move(config));
}

void VelmoraSearchField::configure(Config config)
{
    m_config = std::move(config);
    setFixedWidth(m_config.width);
    if (m_line->placeholderText() != m_config.placeholder)
        m_line->setPlaceholderText(m_config.placeholder);
    m_binding.bind(m_config.controller);
    nameEditor();
}

void VelmoraSearchField::nameEditor()
{
    const QString name = kitaccess::fieldName(this, m_config.placeholder);
    if (m_line->accessibleName() != name)
        m_line->setAccessibleName(name);
}

void VelmoraSearchField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    nameEditor();
}

void VelmoraSearchField::pushToEditor(const QString& text)
{
    // Skipping equal text matters because setText clears the selection and undo history and moves
    // the cursor to the end.
    if (m_line->text() != text)
        m_line->setText(text);
}

void VelmoraSearchField::userEdited(const QString& text)
{
    m_binding.edited(text, m_config.onChanged);
}

void VelmoraSearchField::clearText()
{
    if (m_line->text().isEmpty())
        return;
    // clear() emits textChanged but not textEdited, so the clearing is reported by hand to reach
    // the binding and onChanged.
    m_line->clear();
    userEdited(QString());
}

void VelmoraSearchField::restyle()
{
    const VelmoraTextStyle style = VelmoraText::body(this);
    m_line->setFont(style.font);
    m_line->setPalette(kitfield::editorPalette(this, m_line->palette()));
    const int textHeight = std::max(QFontMetrics(style.font).height(), style.lineHeightPx());
    m_line->setFixedHeight(textHeight);
    // The box is as tall as the padded text line or the glyph with its top and bottom insets,
    // whichever is larger. For example, padding 4 with a 16 px line gives 24.
    setFixedHeight(std::max(tokens::padding::search.top() + textHeight + tokens::padding::search.bottom(),
                            glyphInsetY + searchGlyph + glyphInsetY));
    update();
}

QRect VelmoraSearchField::magnifierRect() const
{
    return {magnifierInset, (height() - searchGlyph) / 2, searchGlyph, searchGlyph};
}

QRect VelmoraSearchField::clearButtonRect() const
{
    if (m_line->text().isEmpty())
        return {};
    return {width() - clearInset - searchGlyph, (height() - searchGlyph) / 2, searchGlyph, searchGlyph};
}

void VelmoraSearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    kitpaint::box(painter, QRectF(rect()), tokens::radius::control, p.control, p.separator);
    VelmoraIcon::paint(painter, VelmoraGlyph::magnifier, magnifierRect(), p.textTertiary);
    const QRect clear = clearButtonRect();
    if (!clear.isEmpty())
        VelmoraIcon::paint(painter, VelmoraGlyph::clearCircle, clear, p.textTertiary);
}

void VelmoraSearchField::mousePressEvent(QMouseEvent* event)
{
    // The clear button's hit area is a little larger than its glyph.
    const QRect clear = clearButtonRect().adjusted(-3, -3, 3, 3);
    if (event->button() == Qt::LeftButton && clear.contains(event->position().toPoint())) {
        clearText();
        event->accept();
        return;
    }
    // A press on the padding or the magnifier, outside the editor, still moves focus into the
    // editor.
    m_line->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void VelmoraSearchField::mouseMoveEvent(QMouseEvent* event)
{
    const QRect clear = clearButtonRect().adjusted(-3, -3, 3, 3);
    // Mouse tracking, enabled in the constructor, delivers these moves without a pressed button.
    // The cursor therefore turns to an arrow over the clear button's enlarged hit area.
    setCursor(clear.contains(event->position().toPoint()) ? Qt::ArrowCursor : Qt::IBeamCursor);
    QWidget::mouseMoveEvent(event);
}

} // namespace quillane
