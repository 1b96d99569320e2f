/*
 * Shows one channel's logos as rows, each with a fixed-size preview box and an upload button, and
 * turns asset fetches and uploads into preview states. LogosSection::update stores the channel and
 * whether it is editable; refresh then rebuilds each button's config and calls refreshPreview,
 * which shows a caption, a spinner or a decoded image. PNG bytes are fetched per asset id by load
 * and fetch into m_cache and decoded lazily into m_decoded. After an upload, both caches are
 * seeded so the new logo shows without a fetch. m_picking and m_uploading strip every button's
 * handler, so only one pick or upload runs at a time.
 */
#include "console/ui/channels/LogosSection.h"

#include "console/ui/widgets/Errors.h"
#include "console/ui/widgets/Sections.h"
#include "core/Async.h"
#include "kit/Button.h"
#include "kit/FormRow.h"
#include "kit/Paint.h"
#include "kit/Spinner.h"
#include "kit/Text.h"
#include "kit/Theme.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QVBoxLayout>
#include <QtEndian>

namespace quillane {

namespace {

// Bounds of a preview image: logos are small, and a header may claim anything.
constexpr quint32 maxPreviewSide = 4096;
// Passed to QImageReader::setAllocationLimit in MiB, so a read that would need more fails instead
// of allocating.
constexpr int previewAllocationLimitMiB = 64;
constexpr qreal boxRadius = tokens::radius::control;

// Sets the order of m_rows and of the form rows; the constructor indexes this table from 0 to 2,
// so its size must match m_rows.
constexpr std::array<std::pair<int, const char*>, 3> variants{{
    {cv1::LOGO_VARIANT_COLOUR, "Colour"},
    {cv1::LOGO_VARIANT_WHITE, "White"},
    {cv1::LOGO_VARIANT_DARK, "Dark"},
}};

// Finds the first logo of the variant, so a second logo of the same variant is never shown.
// Returns null when there is none. The pointer points into `channel` and lasts only while that
// channel is unchanged.
const cv1::Logo* firstLogo(const cv1::Channel& channel, int variant)
{
    for (const cv1::Logo& logo : channel.logos())
        if (int(logo.variant()) == variant)
            return &logo;
    return nullptr;
}

// Returns an empty label for a variant not in the table.
QString variantLabel(int variant)
{
    for (const auto& [value, label] : variants)
        if (value == variant)
            return QString::fromUtf8(label);
    return {};
}

} // namespace

std::optional<QString> logoMime(const QString& name)
{
    if (name.endsWith(u".png", Qt::CaseInsensitive))
        return u"image/png"_qs;
    if (name.endsWith(u".svg", Qt::CaseInsensitive))
        return u"image/svg+xml"_qs;
    return std::nullopt;
}

// For example, 1000 bytes gives 0.977 rounded to "1.0 KB", and 0 gives "0.0 KB".
QString logoSizeText(qint64 sizeBytes)
{
    return QString::number(double(sizeBytes) / 1024.0, 'f', 1) + u" KB"_qs;
}

QImage decodeLogoPreview(const QByteArray& bytes)
{
    // The signature, then the IHDR chunk: length, type, width, height.
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // The PNG signature fills bytes 0 to 7, the IHDR length bytes 8 to 11, its type bytes 12 to
    // 15, and width and height bytes 16 to 23, hence the 24-byte minimum. A huge claimed size is
    // rejected before any decoding.
    if (bytes.size() < 24 || !bytes.startsWith(signature) || bytes.mid(12, 4) != "IHDR")
        return {};
    const quint32 width = qFromBigEndian<quint32>(bytes.constData() + 16);
    const quint32 height = qFromBigEndian<quint32>(bytes.constData() + 20);
    if (width == 0 || height == 0 || width > maxPreviewSide || height > maxPreviewSide)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // With the format fixed to png and content sniffing off, the reader cannot switch to another
    // decoder.
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(previewAllocationLimitMiB);
    QImage image;
    // A failed read gives a null image, which refreshPreview shows as the "PNG, size" caption.
    if (!reader.read(&image))
        return {};
    return image;
}

// The caption is inset by the margin and the spinner is centred. Starting with an empty caption
// leaves the box blank, with neither caption nor spinner visible.
LogoPreview::LogoPreview(bool darkBox, QWidget* parent)
    : QWidget(parent), m_dark(darkBox), m_caption(new VelmoraLabel(QString(), {VelmoraTextRole::caption}, this)),
      m_spinner(new VelmoraSpinner(this))
{
    setFixedSize(boxSize);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setGeometry(rect().marginsRemoved(QMargins(margin, margin, margin, margin)));
    if (m_dark)
        m_caption->setRecipe({VelmoraTextRole::caption, VelmoraRole::onAccent});
    m_spinner->adjustSize();
    m_spinner->move(rect().center() - m_spinner->rect().center());
    showCaption(QString());
}

// The three show methods are exclusive: each one replaces or clears the image and hides whatever
// the others showed. An empty text hides the caption.
void LogoPreview::showCaption(const QString& text)
{
    m_image = QImage();
    m_caption->setText(text);
    m_caption->setVisible(!text.isEmpty());
    m_spinner->hide();
    update();
}

void LogoPreview::showLoading()
{
    m_image = QImage();
    m_caption->hide();
    m_spinner->show();
    update();
}

void LogoPreview::showImage(const QImage& image)
{
    m_image = image;
    m_caption->hide();
    m_spinner->hide();
    update();
}

// isVisibleTo(this) judges the caption relative to this widget, so the answer holds even before
// the preview itself is shown.
QString LogoPreview::caption() const
{
    return m_caption->isVisibleTo(this) ? m_caption->text() : QString();
}

bool LogoPreview::isLoading() const
{
    return m_spinner->isVisibleTo(this);
}

// Example: with an inner area of 112 x 60, a 200 x 100 image scales by the smaller ratio, 0.56, to
// 112 x 56 and is centred, leaving 2 px above and below.
QRect LogoPreview::imageRect() const
{
    if (m_image.isNull())
        return {};
    const QRect inner = rect().marginsRemoved(QMargins(margin, margin, margin, margin));
    QSize fitted = m_image.size().scaled(inner.size(), Qt::KeepAspectRatio);
    QRect placed(QPoint(), fitted);
    placed.moveCenter(inner.center());
    return placed;
}

void LogoPreview::paintEvent(QPaintEvent*)
{
    const VelmoraPalette& p = VelmoraTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The white artwork needs a dark box to be seen.
    const QColor fill = m_dark ? QColor(0x3A, 0x3A, 0x3C) : p.group;
    // The box is painted first, so the image lies over the fill and the border.
    kitpaint::box(painter, QRectF(rect()), boxRadius, fill, p.separator);
    if (!m_image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(imageRect(), m_image);
    }
}

// Builds the rows in the order of the variants table; only the white variant gets the dark box.
// Each button's object name carries its variant number. The closing refresh runs with a default
// channel, so every row starts at "None".
LogosSection::LogosSection(Services services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(tokens::screen::formRowGap);
    layout->addWidget(new FormHeading(u"Logos"_qs));
    for (int i = 0; i < 3; ++i) {
        const int variant = variants[i].first;
        auto* cell = new QWidget;
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(tokens::space::large);
        auto* preview = new LogoPreview(variant == cv1::LOGO_VARIANT_WHITE);
        auto* button = new VelmoraButton();
        button->setObjectName(u"logo-upload-"_qs + QString::number(variant));
        line->addWidget(preview);
        line->addWidget(button, 0, Qt::AlignVCenter);
        line->addStretch(1);
        layout->addWidget(new VelmoraFormRow({.label = QString::fromUtf8(variants[i].second)}, cell));
        m_rows[i] = Row{variant, preview, button, QString()};
    }
    refresh();
}

// Safe to call on every store change: refreshPreview skips a row whose shown asset is unchanged,
// so nothing is decoded again.
void LogosSection::update(const cv1::Channel& channel, bool editable)
{
    m_channel = channel;
    m_editable = editable;
    refresh();
}

// Null for a variant that is not in the table.
LogoPreview* LogosSection::preview(int variant) const
{
    for (const Row& row : m_rows)
        if (row.variant == variant)
            return row.preview;
    return nullptr;
}

VelmoraButton* LogosSection::uploadButton(int variant) const
{
    for (const Row& row : m_rows)
        if (row.variant == variant)
            return row.button;
    return nullptr;
}

void LogosSection::refresh()
{
    for (Row& row : m_rows) {
        const bool has = firstLogo(m_channel, row.variant) != nullptr;
        const QString verb = has ? u"Replace"_qs : u"Upload"_qs;
        // Heard without its row, the button says which logo it takes.
        const QString name = verb + u" "_qs + variantLabel(row.variant) + u" logo…"_qs;
        if (row.button->accessibleName() != name)
            row.button->setAccessibleName(name);
        // Only the uploading row is busy. onPressed is left unset while the channel is not
        // editable or a pick or upload is running, so the buttons then do nothing.
        VelmoraButton::Config config{.label = verb + u"…"_qs,
                                     .icon = VelmoraGlyph::upload,
                                     .kind = VelmoraButtonKind::secondary,
                                     .busy = m_uploading == row.variant};
        if (m_editable && !m_uploading && !m_picking) {
            const int variant = row.variant;
            config.onPressed = [this, variant] { pick(variant); };
        }
        row.button->configure(std::move(config));
        refreshPreview(row);
    }
}

// Checked in order: no logo gives "None"; any non-PNG mime gives "SVG, size"; an asset already
// shown is left alone; bytes not yet cached give a spinner and a load; cached bytes are decoded
// once, and a null result gives "PNG, size".
void LogosSection::refreshPreview(Row& row)
{
    const cv1::Logo* logo = firstLogo(m_channel, row.variant);
    if (!logo) {
        // shownAsset is cleared on each non-image path, so a later image for the same asset is
        // shown again rather than skipped.
        row.shownAsset.clear();
        row.preview->showCaption(u"None"_qs);
        return;
    }
    const QString size = logoSizeText(logo->size_bytes());
    if (logo->mime_type() != "image/png") {
        row.shownAsset.clear();
        row.preview->showCaption(u"SVG, "_qs + size);
        return;
    }
    const QString assetId = QString::fromStdString(logo->asset_id());
    if (row.shownAsset == assetId)
        return;  // already decoded and shown
    if (!m_cache.contains(assetId)) {
        row.preview->showLoading();
        load(assetId);
        return;
    }
    // Null results are kept too, so a bad PNG is not decoded again on each refresh until fetch or
    // upload replaces its bytes.
    auto decoded = m_decoded.find(assetId);
    if (decoded == m_decoded.end())
        decoded = m_decoded.insert(assetId, decodeLogoPreview(m_cache.value(assetId)));
    if (decoded->isNull()) {
        row.shownAsset.clear();
        row.preview->showCaption(u"PNG, "_qs + size);
        return;
    }
    row.shownAsset = assetId;
    row.preview->showImage(*decoded);
}

void LogosSection::load(const QString& assetId)
{
    // One fetch per asset at a time; a failed one is tried again on the
    // next refresh.
    if (m_fetching.contains(assetId))
        return;
    // Without an API client no fetch is recorded, so the row keeps its spinner and the next
    // refresh tries again.
    ConsoleClient* api = m_services.assets ? m_services.assets() : nullptr;
    if (!api)
        return;
    m_fetching.insert(assetId);
    detach(fetch(assetId));
}

QCoro::Task<> LogosSection::fetch(QString assetId)
{
    QPointer<LogosSection> self(this);
    ConsoleClient* api = m_services.assets();
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await api->getAsset(assetId);
    } catch (...) {
        // Silent on purpose: the preview keeps its indicator and the next
        // refresh asks again.
    }
    // self guards against the section being destroyed during the await. m_fetching is cleared even
    // on failure, but only success triggers a refresh.
    if (!self)
        co_return;
    m_fetching.remove(assetId);
    if (bytes) {
        m_cache.insert(assetId, *bytes);
        m_decoded.remove(assetId);
        refresh();
    }
}

void LogosSection::pick(int variant)
{
    if (!m_services.chooser || m_uploading || m_picking)
        return;
    // The flag is set and refresh runs before the chooser opens, so every button loses its
    // handler. The callback clears the flag before any upload starts.
    m_picking = true;
    refresh();
    QPointer<LogosSection> self(this);
    m_services.chooser->pickFile(u"Logo (PNG or SVG)"_qs, {u"png"_qs, u"svg"_qs}, logoByteLimit,
                                 [self, variant](std::optional<PickedFile> file) {
                                     if (!self)
                                         return;
                                     self->m_picking = false;
                                     self->refresh();
                                     if (file)
                                         detach(self->upload(variant, std::move(*file)));
                                 });
}

QCoro::Task<> LogosSection::upload(int variant, PickedFile file)
{
    QPointer<LogosSection> self(this);
    const std::optional<QString> mime = logoMime(file.name);
    // Each rejection shows a dialog and returns before m_uploading is set, so the buttons stay
    // usable.
    if (!mime) {
        co_await showError(this, ErrorMessage(u"The logo must be a PNG or an SVG file."_qs), u"Cannot upload"_qs);
        co_return;
    }
    if (!file.error.isEmpty()) {
        co_await showError(this, ErrorMessage(file.error), u"Cannot upload"_qs);
        co_return;
    }
    if (file.bytes.size() > logoByteLimit) {
        co_await showError(this, ErrorMessage(u"The logo is over 2 MiB."_qs), u"Cannot upload"_qs);
        co_return;
    }
    if (!m_services.catalog)
        co_return;
    m_uploading = variant;
    refresh();
    std::exception_ptr failure;
    try {
        // The upload works on a copy of the channel as it was when the upload began, even if
        // update replaces m_channel during the await.
        const cv1::Channel channel = m_channel;
        cv1::Channel saved = co_await m_services.catalog->uploadLogo(
            channel, static_cast<cv1::LogoVariant>(variant), *mime, file.bytes);
        // Seed the cache, so that the new preview shows without a fetch.
        if (self) {
            // The cache is keyed by the asset id of the saved channel's logo, and any old decode
            // of that id is dropped so it is not reused.
            if (const cv1::Logo* logo = firstLogo(saved, variant)) {
                const QString assetId = QString::fromStdString(logo->asset_id());
                m_cache.insert(assetId, file.bytes);
                m_decoded.remove(assetId);
            }
        }
    } catch (...) {
        // The failure is held so that m_uploading is reset and the buttons are re-enabled before
        // the error is shown.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_uploading.reset();
    refresh();
    if (failure)
        co_await showError(this, ErrorMessage(failure), u"Upload failed"_qs);
}

} // namespace quillane
