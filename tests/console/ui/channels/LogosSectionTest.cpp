/*
 * Tests the channel editor's logo handling: the extension-to-MIME lookup, the size-bounded PNG
 * preview decoder, and the upload and preview flows. The upload and preview tests drive the editor
 * through the fixture's fake API, file chooser and dialog helpers. Each TEST_F calls open() first,
 * then sets a chooser answer or replies to or fails the API's pending call. It pumps events before
 * checking the resulting previews, buttons and dialogs.
 */
#include "ChannelEditorFixture.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

namespace quillane::test {
namespace {

// Encodes a white image of the given size as PNG in memory, giving the tests real bytes with known
// dimensions.
QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Takes the channel by value, appends one logo and returns the copy, so calls can nest to add
// several variants.
cv1::Channel withLogo(cv1::Channel c, int variant, const char* asset, const char* mime, qint64 size)
{
    cv1::Logo* logo = c.add_logos();
    logo->set_variant(static_cast<cv1::LogoVariant>(variant));
    logo->set_asset_id(asset);
    logo->set_mime_type(mime);
    logo->set_size_bytes(size);
    return c;
}

TEST(LogoMimeTest, byExtensionInAnyCase)
{
    EXPECT_EQ(logoMime("LOGO.PNG"), std::optional<QString>("image/png"));
    EXPECT_EQ(logoMime("a.Svg"), std::optional<QString>("image/svg+xml"));
    EXPECT_EQ(logoMime("logo.jpeg"), std::nullopt);
    EXPECT_EQ(logoMime("png"), std::nullopt);
}

TEST(LogoPreviewDecodeTest, onlyBoundedPng)
{
    EXPECT_FALSE(decodeLogoPreview(pngOf({40, 20})).isNull());
    // A header claiming 100,000 x 100,000 pixels is refused before decoding.
    QByteArray huge = pngOf({4, 4});
    // In a PNG, the IHDR width and height follow the 8-byte signature, the chunk length and the
    // chunk type, at bytes 16 and 20. Overwriting them changes only the claimed size.
    qToBigEndian<quint32>(100000, huge.data() + 16);
    qToBigEndian<quint32>(100000, huge.data() + 20);
    EXPECT_TRUE(decodeLogoPreview(huge).isNull());
    // Other formats are not sniffed.
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    QImage(4, 4, QImage::Format_RGB32).save(&buffer, "BMP");
    EXPECT_TRUE(decodeLogoPreview(bmp).isNull());
    EXPECT_TRUE(decodeLogoPreview(QByteArray("not an image")).isNull());
}

TEST_F(ChannelEditorTest, logoUploadsUpToTwoMiB)
{
    open();
    // 2097152 is exactly 2 × 1024 × 1024, so the first two cases straddle the limit by one byte.
    // The JPEG case is refused for its type even at 10 bytes.
    const struct {
        const char* name;
        qint64 size;
        const char* refusal; // empty: sent
    } cases[] = {
        {"logo.png", 2097152, ""},
        {"logo.png", 2097153, "The logo is over 2 MiB."},
        {"logo.jpeg", 10, "The logo must be a PNG or an SVG file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::to_string(c.size));
        // Counting per case lets each iteration check only its own upload call.
        const int before = api.count("uploadLogo");
        chooser.answer = PickedFile{.name = c.name, .bytes = QByteArray(c.size, 'x')};
        click("logo-upload-1");
        if (*c.refusal) {
            VelmoraDialogPanel* panel = dialog();
            EXPECT_EQ(dialogText(panel, "dialog-title"), "Cannot upload");
            EXPECT_EQ(dialogText(panel, "dialog-message"), c.refusal);
            pressDialogButton(panel, "OK");
            pumpEvents();
            EXPECT_EQ(api.count("uploadLogo"), before);
        } else {
            ASSERT_EQ(api.count("uploadLogo"), before + 1);
            EXPECT_EQ(api.last("uploadLogo").payload().size(), c.size);
            // Failing the accepted upload raises an "Upload failed" dialog. Dismissing it leaves
            // the next iteration with no dialog open.
            api.next("uploadLogo").fail(grpc::StatusCode::ABORTED);
            VelmoraDialogPanel* panel = dialog();
            EXPECT_EQ(dialogText(panel, "dialog-title"), "Upload failed");
            pressDialogButton(panel, "OK");
            pumpEvents();
        }
    }
    EXPECT_EQ(chooser.label, "Logo (PNG or SVG)");
    EXPECT_EQ(chooser.limit, 2097152);
}

TEST_F(ChannelEditorTest, anUnreadableFileIsRefusedWithItsReason)
{
    open();
    // The chooser's read error is shown verbatim as the refusal message, and no upload is sent.
    chooser.answer = PickedFile{.name = "logo.png", .bytes = {}, .error = "Permission denied"};
    click("logo-upload-1");
    VelmoraDialogPanel* panel = dialog();
    EXPECT_EQ(dialogText(panel, "dialog-title"), "Cannot upload");
    EXPECT_EQ(dialogText(panel, "dialog-message"), "Permission denied");
    EXPECT_EQ(api.count("uploadLogo"), 0);
}

TEST_F(ChannelEditorTest, previewsAreFetchedOncePerAssetAndSeededByAnUpload)
{
    open();
    const QByteArray art = pngOf({80, 40});
    editor->setChannel(withLogo(withLogo(editableChannel(4), 1, "a1", "image/png", 2048), 3, "s1",
                                "image/svg+xml", 3584));
    LogosSection* logos = editor->logos();
    // Variant 1 has an asset to fetch, variant 2 has none, and variant 3 is captioned from its
    // metadata: 3584 / 1024 = 3.5 KB.
    EXPECT_TRUE(logos->preview(1)->isLoading());
    EXPECT_EQ(logos->preview(2)->caption(), "None");
    EXPECT_EQ(logos->preview(3)->caption(), QString::fromUtf8("SVG, 3.5 KB"));
    EXPECT_EQ(logos->uploadButton(1)->config().label, QString::fromUtf8("Replace…"));
    EXPECT_EQ(logos->uploadButton(2)->config().label, QString::fromUtf8("Upload…"));
    // Twenty edits to another field must not trigger further fetches, as the count check below
    // confirms.
    for (int i = 0; i < 20; ++i)
        type("f-epg", QString::number(i));
    ASSERT_EQ(api.count("getAsset"), 1);
    cv1::GetAssetResponse chunk;
    chunk.set_chunk(art.toStdString());
    api.next("getAsset").reply(chunk);
    pumpEvents();
    EXPECT_EQ(logos->preview(1)->image().size(), QSize(80, 40));
    EXPECT_TRUE(QRect(4, 4, 112, 60).contains(logos->preview(1)->imageRect()));

    // Replace the colour logo: the new preview comes from the bytes sent.
    const QByteArray replacement = pngOf({30, 30});
    // An upper-case extension still maps to image/png.
    chooser.answer = PickedFile{.name = "LOGO.PNG", .bytes = replacement};
    click("logo-upload-1");
    ASSERT_EQ(api.count("uploadLogo"), 1);
    EXPECT_EQ(api.last("uploadLogo").requestAs<cv1::UploadLogoRequest>().header().mime_type(), "image/png");
    // While an upload runs, its own button shows busy, and the other upload buttons have no press
    // handler.
    EXPECT_TRUE(logos->uploadButton(1)->config().busy);
    EXPECT_EQ(logos->uploadButton(2)->config().onPressed, nullptr);
    cv1::UploadLogoResponse reply;
    *reply.mutable_channel() = withLogo(editableChannel(5), 1, "a2", "image/png", replacement.size());
    api.next("uploadLogo").reply(reply);
    pumpEvents();
    // Reloading the stored channel with the new asset a2 fetches nothing more, because the preview
    // was seeded from the uploaded bytes.
    editor->setChannel(*store.channelById("ch1"));
    EXPECT_EQ(api.count("getAsset"), 1);
    EXPECT_EQ(logos->preview(1)->image().size(), QSize(30, 30));
    EXPECT_FALSE(logos->uploadButton(1)->config().busy);
}

TEST_F(ChannelEditorTest, anUndecodablePreviewShowsItsSizeAndAFailedFetchIsRetried)
{
    open();
    editor->setChannel(withLogo(editableChannel(4), 2, "w1", "image/png", 2048));
    api.next("getAsset").fail(grpc::StatusCode::UNAVAILABLE);
    pumpEvents();
    EXPECT_TRUE(editor->logos()->preview(2)->isLoading());
    type("f-epg", "x");
    cv1::GetAssetResponse chunk;
    chunk.set_chunk("not a png");
    api.next("getAsset").reply(chunk);
    pumpEvents();
    // Bytes that don't decode fall back to the metadata caption: 2048 / 1024 = 2.0 KB.
    EXPECT_EQ(editor->logos()->preview(2)->caption(), "PNG, 2.0 KB");
}

} // namespace
} // namespace quillane::test
