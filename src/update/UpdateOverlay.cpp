/*
 * Builds the card and the blocking screen and fills them. Each constructor lays out all of its
 * labels and buttons once. Each present call then reads the updater's decision, phase, progress,
 * info, error and location problem, and from these sets each part's visibility, text, colours and
 * button action. updateCardShown and updateOfferShown decide what the host shows. Button actions
 * reach the updater only through weak pointers.
 */
#include "update/UpdateOverlay.h"

#include "update/UpdateButton.h"
#include "update/UpdaterTexts.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <cmath>

namespace quillane {

namespace texts = updater_texts;

namespace {

// A plain-text label that starts `gap` below what stands above it.
QLabel* textLine(QWidget* parent, const char* objectName, int gap)
{
    auto* label = new QLabel(parent);
    if (objectName)
        label->setObjectName(QString::fromLatin1(objectName));
    // Plain text shows notes and reasons exactly as given. The top margin serves as the gap,
    // because the columns use zero spacing.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setContentsMargins(0, gap, 0, 0);
    return label;
}

void presentText(QLabel* label, const std::optional<QString>& text, const QColor& color, int size = 13,
                 int weight = 400)
{
    // An absent text only hides the label and leaves its old text and style as they were. setText
    // runs only when the text has changed, which avoids relayouts on repeated refreshes.
    label->setVisible(text.has_value());
    if (!text)
        return;
    if (label->text() != *text)
        label->setText(*text);
    applyUpdateText(label, color, size, weight);
}

// A row of buttons `gap` below what stands above it.
QWidget* buttonRow(QWidget* parent, int gap, Qt::Alignment alignment, QList<QWidget*> buttons)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, gap, 0, 0);
    layout->setSpacing(8);
    // Right alignment puts the stretch before the buttons and left alignment puts it after them.
    // With neither, there is no stretch.
    if (alignment & Qt::AlignRight)
        layout->addStretch();
    for (QWidget* button : buttons)
        layout->addWidget(button);
    if (alignment & Qt::AlignLeft)
        layout->addStretch();
    return row;
}

// A slot in a column for `widget`, `gap` below what stands above it.
QWidget* withGap(QWidget* parent, QWidget* widget, int gap)
{
    // The wrapper carries the notes' gap in its margin. present hides the wrapper through
    // parentWidget, so the gap disappears together with the notes.
    auto* slot = new QWidget(parent);
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, gap, 0, 0);
    layout->addWidget(widget, 0, Qt::AlignTop);
    return slot;
}

std::function<void()> bound(Updater& updater, void (Updater::*action)())
{
    // The updater is captured weakly, so once it is destroyed the returned action does nothing.
    return [target = QPointer<Updater>(&updater), action] {
        if (target)
            (target.data()->*action)();
    };
}

} // namespace

QString updateProgressText(UpdatePhase phase, std::optional<double> progress)
{
    switch (phase) {
    case UpdatePhase::idle:
        return {};
    case UpdatePhase::checking:
        return QString::fromUtf8(texts::checking);
    case UpdatePhase::downloading:
        // Progress is taken as a fraction and rounded to a whole percent: 0.416 gives 42. Missing
        // progress reads as 0.
        return QString::fromUtf8(texts::downloading) + QString::number(std::lround(progress.value_or(0) * 100))
            + u'%';
    case UpdatePhase::verifying:
        return QString::fromUtf8(texts::verifying);
    case UpdatePhase::installing:
        return QString::fromUtf8(texts::installing);
    }
    // Reached only for a value outside the named phases.
    return {};
}

bool updateOfferShown(const Updater& updater)
{
    const UpdateDecision& decision = updater.decision();
    // Unlike updateCardShown, this also requires a release. An optional need without a release
    // therefore shows the card, but not the offer.
    return decision.need == UpdateNeed::optional && !updater.laterChosen() && decision.release.has_value();
}

bool updateCardShown(const Updater& updater)
{
    const UpdateNeed need = updater.decision().need;
    // While the update is mandatory, the blocking screen takes the card's place. Otherwise the
    // card shows for an offer that was not postponed, for information, or for an error once the
    // phase is idle. An error raised during a phase waits until that phase ends.
    if (need == UpdateNeed::mandatory)
        return false;
    return (need == UpdateNeed::optional && !updater.laterChosen()) || updater.info().has_value()
        || (updater.error().has_value() && updater.phase() == UpdatePhase::idle);
}

// --- notes --------------------------------------------------------------------

UpdateNotes::UpdateNotes(int maxHeight, QWidget* parent)
    : QScrollArea(parent)
    , m_maxHeight(maxHeight)
    , m_label(new QLabel)
{
    // The frame, the viewport and the label paint no background, so the fill of the card or screen
    // shows through. Because the label is the resizable widget, it follows the viewport's width
    // and only vertical scrolling remains.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(m_label);
    viewport()->setAutoFillBackground(false);
    m_label->setAutoFillBackground(false);
}

void UpdateNotes::present(const QString& text, int width, const UpdatePalette& palette)
{
    if (m_label->text() != text)
        m_label->setText(text);
    applyUpdateText(m_label, palette.secondaryTextColor);
    // Beyond the maximum the area scrolls.
    setFixedHeight(std::min(m_label->heightForWidth(width), m_maxHeight));
}

// --- card ---------------------------------------------------------------------

UpdateCard::UpdateCard(QWidget* parent)
    : QWidget(parent)
    , m_title(textLine(this, "update-title", 0))
    , m_notes(new UpdateNotes(110, this))
    , m_location(textLine(this, "update-location", 8))
    , m_info(textLine(this, "update-info", 0))
    , m_error(textLine(this, "update-error", 8))
    , m_later(new UpdateButton("update-later", QString::fromUtf8(texts::later), false))
    , m_updateNow(new UpdateButton("update-now", QString::fromUtf8(texts::updateNow), true))
    , m_ok(new UpdateButton("update-ok", QString::fromUtf8(texts::ok), false))
    , m_progress(textLine(this, nullptr, 10))
{
    setObjectName("update-card");
    setLayoutDirection(Qt::LeftToRight);
    setFixedWidth(width);
    m_buttons = buttonRow(this, 10, Qt::AlignRight, {m_later, m_updateNow, m_ok});

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    // Spacing is zero, so every gap comes from each part's own top margin. Hidden parts therefore
    // take their gaps away with them.
    const QList<QWidget*> parts{m_title, withGap(this, m_notes, 6), m_location, m_info, m_error, m_buttons, m_progress};
    for (QWidget* part : parts)
        column->addWidget(part);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    // An alpha of 51 out of 255 is the 20 % black of the shadow.
    shadow->setColor(QColor(0, 0, 0, 51));
    shadow->setOffset(0, 4);
    shadow->setBlurRadius(16);
    setGraphicsEffect(shadow);
}

void UpdateCard::present(Updater& updater, const UpdatePalette& palette)
{
    m_palette = palette;
    const UpdateDecision& decision = updater.decision();
    const bool offer = updateOfferShown(updater);
    const bool idle = updater.phase() == UpdatePhase::idle;
    // A location problem is considered only while offering, since otherwise there is no Update now
    // to hold back.
    const std::optional<QString> location = offer ? updater.locationProblem() : std::nullopt;
    const int contentWidth = width - 2 * padding;

    // Without a release, the title falls back to the application name, although it is shown only
    // while offering.
    const QString title = decision.release ? texts::offerTitle(decision.release->version)
                                           : QString::fromLatin1(AppIdentity::name);
    presentText(m_title, offer ? std::optional(title) : std::nullopt, palette.textColor, 14, 600);
    // An offer implies that a release is present, so updateOfferShown guards the dereference of
    // release here.
    const bool notes = offer && !decision.release->notes.isEmpty();
    m_notes->parentWidget()->setVisible(notes);
    if (notes)
        m_notes->present(decision.release->notes, contentWidth, palette);
    presentText(m_location, location, palette.dangerColor);
    // While offering, the information is hidden so that the offer stands alone.
    presentText(m_info, offer ? std::nullopt : updater.info(), palette.textColor);
    presentText(m_error, updater.error(), palette.dangerColor);

    // The buttons show only while idle. During a phase, the progress line takes their place.
    m_buttons->setVisible(idle);
    m_later->setVisible(offer);
    m_updateNow->setVisible(offer);
    m_ok->setVisible(!offer);
    m_later->setAction(bound(updater, &Updater::later));
    // A location problem leaves Update now with an empty action instead of installNow.
    m_updateNow->setAction(location ? std::function<void()>() : bound(updater, &Updater::installNow));
    m_ok->setAction(bound(updater, &Updater::clearInfoAndError));
    for (UpdateButton* button : {m_later, m_updateNow, m_ok})
        button->setUpdatePalette(palette);
    presentText(m_progress, idle ? std::nullopt : std::optional(updateProgressText(updater.phase(), updater.progress())),
                palette.secondaryTextColor);
    update();
}

void UpdateCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_palette.lineColor, 1));
    painter.setBrush(m_palette.cardFill);
    // The half-pixel inset places the 1 px line on whole pixels inside the widget, instead of
    // cutting it at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// --- blocking screen ----------------------------------------------------------

UpdateBlockingScreen::UpdateBlockingScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("update-required");
    setLayoutDirection(Qt::LeftToRight);
    // The screen itself takes the keyboard focus that the console may not have.
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QWidget(this);
    column->setFixedWidth(columnWidth);
    m_heading = textLine(column, nullptr, 0);
    m_heading->setText(QString::fromUtf8(texts::updateRequired));
    m_cannotBeUsed = textLine(column, nullptr, 8);
    m_cannotBeUsed->setText(texts::cannotBeUsed());
    m_reason = textLine(column, "update-reason", 8);
    m_releaseHeading = textLine(column, nullptr, 12);
    m_notes = new UpdateNotes(140, column);
    m_status = textLine(column, nullptr, 12);
    m_location = textLine(column, "update-location", 12);
    m_error = textLine(column, "update-error", 12);
    m_updateNow = new UpdateButton("update-now", QString::fromUtf8(texts::updateNow), true);
    m_retry = new UpdateButton("update-retry", QString::fromUtf8(texts::tryAgain), false);
    m_quit = new UpdateButton("update-quit", QString::fromUtf8(texts::quit), false);
    m_buttons = buttonRow(column, 18, Qt::AlignLeft, {m_updateNow, m_retry, m_quit});
    m_progress = textLine(column, nullptr, 18);

    auto* parts = new QVBoxLayout(column);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(0);
    const QList<QWidget*> shown{m_heading, m_cannotBeUsed, m_reason, m_releaseHeading, withGap(column, m_notes, 4),
                                m_status, m_location, m_error, m_buttons, m_progress};
    for (QWidget* part : shown)
        parts->addWidget(part);
    parts->addStretch(); // any spare height goes below the buttons

    // Stretches above, below and on both sides centre the fixed-width column, whatever the
    // window's size.
    auto* rows = new QVBoxLayout(this);
    rows->addStretch();
    auto* centred = new QHBoxLayout;
    centred->addStretch();
    centred->addWidget(column);
    centred->addStretch();
    rows->addLayout(centred);
    rows->addStretch();
}

void UpdateBlockingScreen::present(Updater& updater, const UpdatePalette& palette)
{
    m_palette = palette;
    const UpdateDecision& decision = updater.decision();
    const std::optional<Release>& release = decision.release;
    const bool idle = updater.phase() == UpdatePhase::idle;
    // The screen always considers a location problem, because installing is the only way past the
    // screen.
    const std::optional<QString> location = updater.locationProblem();

    // The heading and the cannot-be-used texts are fixed in the constructor. Here they are only
    // recoloured, so that a change of appearance reaches them.
    applyUpdateText(m_heading, palette.textColor, 22, 600);
    applyUpdateText(m_cannotBeUsed, palette.textColor, 14);
    presentText(m_reason, decision.reason, palette.secondaryTextColor, 14);

    const bool notes = release && !release->notes.isEmpty();
    presentText(m_releaseHeading, notes ? std::optional(texts::releaseHeading(release->version)) : std::nullopt,
                palette.textColor, 13, 600);
    m_notes->parentWidget()->setVisible(notes);
    if (notes)
        m_notes->present(release->notes, columnWidth, palette);

    std::optional<QString> status;
    // With no release while idle, the status tells whether the last check failed or a release is
    // still being looked for. During a phase, the progress line speaks instead.
    if (!release && idle)
        status = QString::fromUtf8(updater.error() ? texts::releaseNotAvailable : texts::lookingForRelease);
    presentText(m_status, status, palette.secondaryTextColor);
    presentText(m_location, location, palette.dangerColor);
    presentText(m_error, updater.error(), palette.dangerColor);

    m_buttons->setVisible(idle);
    // Update now acts only with a release and no location problem. Try again shows only without a
    // release. Quit always keeps its action.
    m_updateNow->setAction(release && !location ? bound(updater, &Updater::installNow) : std::function<void()>());
    m_retry->setVisible(!release);
    m_retry->setAction(bound(updater, &Updater::checkNow));
    m_quit->setAction(bound(updater, &Updater::quit));
    for (UpdateButton* button : {m_updateNow, m_retry, m_quit})
        button->setUpdatePalette(palette);
    presentText(m_progress, idle ? std::nullopt : std::optional(updateProgressText(updater.phase(), updater.progress())),
                palette.secondaryTextColor);
    update();
}

void UpdateBlockingScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The opaque fill covers the whole console beneath the screen.
    painter.fillRect(rect(), m_palette.screenFill);
}

} // namespace quillane
