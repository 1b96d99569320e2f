// The change stream and the asset streams.

#include "devserver/ServerFixture.h"

#include <QBuffer>
#include <QImage>

namespace quillane::devserver::test {
namespace {

using StreamsTest = ServerTest;

// Noise, so that the file stays larger than one chunk.
std::string png(int width)
{
    // Random noise compresses poorly, so at width 400 (400 × 200 pixels) the PNG stays above the
    // 65,536-byte chunk size that the upload test asserts.
    QImage image(width, 200, QImage::Format_RGB32);
    // The fixed seed makes the noise, and therefore the file bytes, the same on every run.
    std::uint32_t state = 12345;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A linear congruential step. Unsigned 32-bit arithmetic wraps modulo 2^32.
            state = state * 1664525u + 1013904223u;
            // Uses the upper 24 bits as the pixel's RGB. The low bits of this kind of generator
            // cycle with short periods.
            image.setPixel(x, y, QRgb(state >> 8));
        }
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return buffer.data().toStdString();
}

TEST_F(StreamsTest, ReadyThenEveryChangeThenTheEndOfTheSession)
{
    const std::string vera = login("vera");
    auto streamContext = context(vera);
    auto reader = watch->Watch(streamContext.get(), {});
    cv1::ChangeEvent event;
    // READY arrives before any change, so once it is read the stream is known to be registered
    // before the edit below.
    ASSERT_TRUE(reader->Read(&event));
    EXPECT_EQ(event.kind(), cv1::CHANGE_EVENT_KIND_READY);

    const std::string carlo = login("carlo");
    const cv1::Channel c = channel(carlo, "ch-00020");
    cv1::UpdateChannelProfileRequest update;
    update.set_id(c.id());
    // Sends the version just read, so the server accepts the update instead of reporting a
    // conflict.
    update.set_expected_version(c.version());
    *update.mutable_profile() = c.profile();
    update.mutable_profile()->set_short_name("Watched");
    cv1::Channel saved;
    ASSERT_TRUE(catalog->UpdateChannelProfile(context(carlo).get(), update, &saved).ok());

    // Heartbeats may come between; the change comes once.
    do {
        ASSERT_TRUE(reader->Read(&event));
    } while (event.kind() == cv1::CHANGE_EVENT_KIND_HEARTBEAT);
    EXPECT_EQ(event.kind(), cv1::CHANGE_EVENT_KIND_UPDATED);
    EXPECT_EQ(event.object_type(), "channel");
    EXPECT_EQ(event.object_id(), "ch-00020");
    // The event carries the version the save produced, not the one it started from.
    EXPECT_EQ(event.version(), saved.version());
    EXPECT_EQ(event.user(), "carlo");
    // The change made the seeded request stale: that is a change too.
    do {
        ASSERT_TRUE(reader->Read(&event));
    } while (event.kind() == cv1::CHANGE_EVENT_KIND_HEARTBEAT);
    EXPECT_EQ(event.object_type(), "export_request");

    // No loop here: after the two changes nothing else happens, so the very next message must be a
    // heartbeat.
    ASSERT_TRUE(reader->Read(&event));
    EXPECT_EQ(event.kind(), cv1::CHANGE_EVENT_KIND_HEARTBEAT) << "a quiet stream beats";

    // Ends vera's sessions on the server. The stream she opened is then closed, and Finish reports
    // UNAUTHENTICATED.
    server->hooks().endSessions("vera");
    // Finish may only be called after Read has returned false, so the remaining messages are
    // drained first.
    while (reader->Read(&event)) {
    }
    EXPECT_EQ(reader->Finish().error_code(), Code::UNAUTHENTICATED);
}

TEST_F(StreamsTest, AStreamNeedsAToken)
{
    auto streamContext = context();
    auto reader = watch->Watch(streamContext.get(), {});
    cv1::ChangeEvent event;
    // Without a token the first Read fails at once, and no READY event is delivered.
    EXPECT_FALSE(reader->Read(&event));
    EXPECT_EQ(reader->Finish().error_code(), Code::UNAUTHENTICATED);
}

TEST_F(StreamsTest, UploadThenDownloadALogo)
{
    const std::string carlo = login("carlo");
    const std::string image = png(400);
    ASSERT_GT(image.size(), 65'536u) << "more than one chunk";

    // Each upload opens its own stream for the white logo of ch-00001. The header goes first, then
    // the bytes in 65,536-byte chunks.
    auto upload = [&](const std::string& token, const std::string& mime, const std::string& bytes,
                      std::int64_t version, cv1::UploadLogoResponse* reply) {
        auto uploadContext = context(token);
        auto writer = assets->UploadLogo(uploadContext.get(), reply);
        cv1::UploadLogoRequest header;
        header.mutable_header()->set_channel_id("ch-00001");
        header.mutable_header()->set_variant(cv1::LOGO_VARIANT_WHITE);
        header.mutable_header()->set_mime_type(mime);
        header.mutable_header()->set_expected_channel_version(version);
        writer->Write(header);
        // For example, a 150,000-byte file is sent as chunks starting at 0, 65,536 and 131,072,
        // and the last chunk holds 18,928 bytes.
        for (size_t at = 0; at < bytes.size(); at += 65'536) {
            cv1::UploadLogoRequest chunk;
            chunk.set_chunk(bytes.substr(at, 65'536));
            writer->Write(chunk);
        }
        writer->WritesDone();
        return writer->Finish();
    };
    const std::int64_t version = channel(carlo, "ch-00001").version();
    cv1::UploadLogoResponse reply;
    // The bytes are checked as an image, so a PNG MIME type alone does not get "not an image"
    // accepted.
    EXPECT_EQ(upload(carlo, "image/png", "not an image", version, &reply).error_code(), Code::INVALID_ARGUMENT);
    // A stale expected version is refused with ABORTED.
    EXPECT_EQ(upload(carlo, "image/png", image, version - 1, &reply).error_code(), Code::ABORTED);
    // None of these three refusals changes the channel, so `version` is still current for the
    // successful upload, which then expects version + 1.
    EXPECT_EQ(upload(login("mika"), "image/png", image, version, &reply).error_code(), Code::PERMISSION_DENIED);
    const grpc::Status uploaded = upload(carlo, "image/png", image, version, &reply);
    ASSERT_TRUE(uploaded.ok()) << uploaded.error_message();
    EXPECT_EQ(reply.size_bytes(), std::int64_t(image.size()));
    // A SHA-256 digest written as hex is 64 characters.
    EXPECT_EQ(reply.sha256().size(), 64u);
    EXPECT_EQ(reply.channel().version(), version + 1);
    ASSERT_EQ(reply.channel().logos_size(), 1);
    EXPECT_EQ(reply.channel().logos(0).asset_id(), reply.asset_id());

    cv1::GetAssetRequest get;
    get.set_asset_id(reply.asset_id());
    auto downloadContext = context(carlo);
    auto reader = assets->GetAsset(downloadContext.get(), get);
    cv1::GetAssetResponse part;
    std::string bytes;
    int chunks = 0;
    while (reader->Read(&part)) {
        // Info messages carry metadata. Only non-empty chunk messages add bytes and count toward
        // `chunks`.
        if (part.has_info())
            EXPECT_EQ(part.info().mime_type(), "image/png");
        else if (!part.chunk().empty()) {
            bytes += part.chunk();
            ++chunks;
        }
    }
    ASSERT_TRUE(reader->Finish().ok());
    EXPECT_EQ(bytes, image);
    // The file is larger than one 65,536-byte chunk, and the download is expected to arrive in at
    // least two pieces as well.
    EXPECT_GE(chunks, 2);
}

} // namespace
} // namespace quillane::devserver::test
