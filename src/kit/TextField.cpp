#include "kit/TextField.h"

#include "kit/Accessible.h"
#include "kit/Caret.h"
#include "kit/FieldEditor.h"
#include "kit/FocusRing.h"
#include "kit/Paint.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace quillane {

namespace {

// Whether `text` holds more than 1000 characters in a row with no blank.
bool hasLongRun(const QString& text)
{
    constexpr qsizetype longRun = 1000;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > longRun)
            return true;
    }
    return false;
}


// The document's text as typed. toPlainText() turns a no-break space into a
// space and a line separator into "\n", so an edit would change characters
// nobody touched; only the paragraph breaks between blocks become "\n".
QString rawText(const QPlainTextEdit* editor)
{
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// One line as the plain-text editor lays it out: its layout gives each line
// whole pixels, leading included, which can be a pixel more than the font's
// rounded line spacing. Sized by the font's spacing, a field of n lines
// would show only n - 1 whole and scroll to the last.
int editorLineHeight(const QFont& font)
{
    QTextLayout layout(QStringLiteral("X"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    layout.endLayout();
    return int(std::ceil(line.height()));
}

} // namespace

// --- text field ---

VelmoraTextField::VelmoraTextField(QWidget* parent) : VelmoraTextField(Config{}, parent) {}

VelmoraTextField::VelmoraTextField(Config config, QWidget* parent)
    : QWidget(parent),
      m_binding(this, [this](const QString& text) { pushToEditor(text); }),
      m_box(new QWidget(this)),
      m_error(new VelmoraLabel(this))
{
    kitaccess::install();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(tokens::gap::fieldError);
    auto* boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(tokens::padding::field);
    boxLayout->setSpacing(0);
    column->addWidget(m_box);
    m_error->setRecipe({VelmoraTextRole::caption, VelmoraRole::danger});
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    VelmoraTheme::follow(this, [this] { restyle(); });
    VelmoraFocusRing::attach(this, [this] { return VelmoraFocusRing::Shape{QRectF(boxRect()), tokens::radius::control}; });
    configure(std::move(config));
}

QWidget* VelmoraTextField::editor() const
{
    return m_line ? static_cast<QWidget*>(m_line) : static_cast<QWidget*>(m_multi);
}

void VelmoraTextField::configure(Config config)
{
    const bool single = config.obscure || config.maxLines <= 1;
    // A secret has an editor of its own.
    const bool rebuild = !editor() || (m_line != nullptr) != single || config.obscure != m_config.obscure;
    const bool enabledChanged = config.enabled != m_config.enabled;
    // Owners configure on every change of what they show (new callbacks
    // each time): only a new look draws again.
    const bool restyled = rebuild || config.controller != m_config.controller
        || config.placeholder != m_config.placeholder || config.maxLines != m_config.maxLines
        || config.minLines != m_config.minLines || config.enabled != m_config.enabled
        || config.error != m_config.error || config.textAlign != m_config.textAlign;
    const bool newError = config.error != m_config.error && !config.error.isEmpty();
    m_config = std::move(config);
    if (rebuild)
        rebuildEditor();

    if (m_line) {
        if (m_line->placeholderText() != m_config.placeholder)
            m_line->setPlaceholderText(m_config.placeholder);
        if (m_line->alignment() != (m_config.textAlign | Qt::AlignVCenter))
            m_line->setAlignment(m_config.textAlign | Qt::AlignVCenter);
    } else {
        if (m_multi->placeholderText() != m_config.placeholder)
            m_multi->setPlaceholderText(m_config.placeholder);
        QTextOption option = m_multi->document()->defaultTextOption();
        if (option.alignment() != m_config.textAlign) {
            option.setAlignment(m_config.textAlign);
            m_multi->document()->setDefaultTextOption(option);
        }
    }
    if (rebuild || enabledChanged)
        applyEnabled();
    m_error->setText(m_config.error);
    m_error->setVisible(!m_config.error.isEmpty());
    m_binding.bind(m_config.controller);
    fitLines();
    nameEditor();
    if (newError && isVisible())
        kitaccess::announce(m_error);
    if (restyled)
        update();
}

void VelmoraTextField::nameEditor()
{
    QWidget* e = editor();
    if (!e)
        return;
    const QString name = kitaccess::fieldName(this, m_config.placeholder);
    if (e->accessibleName() != name)
        e->setAccessibleName(name);
    if (e->accessibleDescription() != m_config.error)
        e->setAccessibleDescription(m_config.error);
}

void VelmoraTextField::setError(const QString& error)
{
    Config c = m_config;
    c.error = error;
    configure(std::move(c));
}

void VelmoraTextField::setEnabledField(bool enabled)
{
    Config c = m_config;
    c.enabled = enabled;
    configure(std::move(c));
}

void VelmoraTextField::applyEnabled()
{
    // A field that cannot be changed is read-only, not disabled: a click
    // or Tab takes the focus there (away from the field edited before,
    // which would otherwise go on taking the keys), and its text can be
    // selected and copied.
    QWidget* e = editor();
    const bool readOnly = !m_config.enabled;
    if (m_line)
        m_line->setReadOnly(readOnly);
    else
        m_multi->setReadOnly(readOnly);
    setFocusProxy(e);
    setFocusPolicy(e->focusPolicy());
    e->setPalette(kitfield::editorPalette(this, e->palette(), readOnly));
}

QString VelmoraTextField::text() const
{
    if (m_secret)
        return m_secret->secret();
    return m_line ? m_line->text() : rawText(m_multi);
}

void VelmoraTextField::rebuildEditor()
{
    // The old editor may be the sender of the edit that led here, so it
    // goes later, not now.
    QWidget* old = editor();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    m_line = nullptr;
    m_secret = nullptr;
    m_multi = nullptr;
    if (m_config.obscure) {
        m_secret = kitfield::makeSecretEdit(m_box);
        m_line = m_secret;
        connect(m_secret, &VelmoraSecretEdit::secretEdited, this, &VelmoraTextField::userEdited);
    } else if (isSingleLine()) {
        m_line = kitfield::makeLineEdit(m_box);
        connect(m_line, &QLineEdit::textEdited, this, &VelmoraTextField::userEdited);
    }
    if (m_line) {
        connect(m_line, &QLineEdit::returnPressed, this, [this] {
            const auto submit = m_config.onSubmitted;
            if (submit && m_line && m_config.enabled)
                submit(text());
        });
    } else {
        m_multi = new VelmoraPlainTextEdit(m_box);
        m_multi->setFrameShape(QFrame::NoFrame);
        m_multi->setBackgroundVisible(false);
        m_multi->document()->setDocumentMargin(0);
        m_multi->setTabChangesFocus(true);
        m_multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_multi->viewport()->setAutoFillBackground(false);
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_pushing && m_multi)
                userEdited(rawText(m_multi));
            fitLines();
        });
    }
    m_box->layout()->addWidget(editor());
    // The new editor takes the old one's place in the tab order: made now,
    // it would come after every control made since the field was.
    if (old)
        QWidget::setTabOrder(old, editor());
    // Binding again pushes the controller's text into the new editor.
    m_binding.unbind();
    restyle();
}

void VelmoraTextField::pushToEditor(const QString& text)
{
    // Only a differing text is set: setting equal text would move the
    // cursor, drop the selection and clear the undo history.
    m_pushing = true;
    if (m_secret) {
        if (m_secret->secret() != text)
            m_secret->setSecret(text);
    } else if (m_line && m_line->text() != text) {
        m_line->setText(text);
    } else if (m_multi && rawText(m_multi) != text) {
        // Wrapping at word boundaries looks for one from every line's start
        // to the end of an unbroken run: over a run of thousands of
        // characters that costs seconds, so such a text wraps anywhere.
        // The mode changes while the shorter-run text is in: changing it
        // lays the document out again.
        const bool anywhere = hasLongRun(text);
        if (anywhere)
            m_multi->setWordWrapMode(QTextOption::WrapAnywhere);
        m_multi->setPlainText(text);
        if (!anywhere)
            m_multi->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
    m_pushing = false;
}

void VelmoraTextField::userEdited(const QString& text)
{
    m_binding.edited(text, m_config.onChanged);
}

void VelmoraTextField::restyle()
{
    const VelmoraTextStyle style = VelmoraText::body(this);
    if (QWidget* e = editor()) {
        e->setFont(style.font);
        e->setPalette(kitfield::editorPalette(this, e->palette(), !m_config.enabled));
    }
    fitLines();
    update();
}

int VelmoraTextField::visibleLines() const
{
    if (!m_multi)
        return 1;
    const int maxLines = std::max(1, m_config.maxLines);
    const int minLines = std::clamp(m_config.minLines > 0 ? m_config.minLines : 1, 1, maxLines);
    // The plain-text layout measures its document in lines, wrapped ones included.
    const int used = int(std::ceil(m_multi->document()->documentLayout()->documentSize().height()));
    return std::clamp(used, minLines, maxLines);
}

void VelmoraTextField::fitLines()
{
    const VelmoraTextStyle style = VelmoraText::body(this);
    const QFontMetrics metrics(style.font);
    if (m_line) {
        m_line->setFixedHeight(std::max(metrics.height(), style.lineHeightPx()));
        return;
    }
    if (!m_multi)
        return;
    const int lines = visibleLines();
    m_multi->setFixedHeight(lines * editorLineHeight(style.font) + 2 * m_multi->frameWidth());
    m_multi->setVerticalScrollBarPolicy(
        lines >= std::max(1, m_config.maxLines) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QRect VelmoraTextField::boxRect() const
{
    return m_box->geometry();
}

void VelmoraTextField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VelmoraPalette& p = VelmoraTheme::of(this);
    const QColor fill = m_config.enabled ? p.control : p.group;
    const QColor border = m_config.error.isEmpty() ? p.separator : p.danger;
    kitpaint::box(painter, QRectF(boxRect()), tokens::radius::control, fill, border);
}

void VelmoraTextField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Placed in its form by now: named by the row's label.
    nameEditor();
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (m_config.autofocus && m_config.enabled && editor())
        editor()->setFocus(Qt::OtherFocusReason);
}

} // namespace quillane
