// The asset service: logo uploads (a header, then the file in chunks) and
// image downloads (the info, then the file in chunks).

#include "rpc/RpcMethods.h"
#include "tools/devserver/Services.h"

#include "velmora/console/v1/services.grpc.pb.h"

#include <algorithm>

namespace quillane::devserver {

namespace {

using Status = grpc::Status;
using Code = grpc::StatusCode;
namespace paths = rpc::console;

// One cap, used both while the upload stream is read and again in checkImage.
constexpr size_t maxLogoBytes = 2 * 1024 * 1024;
// A 150,000-byte asset goes out as chunks of 65,536, 65,536 and 18,928 bytes.
constexpr size_t chunkBytes = 65'536;

// Checks run in order: empty, then size, then type by the declared MIME type; any type other than
// PNG or SVG is refused.
Status checkImage(const std::string& mimeType, const std::string& bytes)
{
    static const std::string pngSignature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.empty())
        return refuse(Code::INVALID_ARGUMENT, "The file is empty.");
    if (bytes.size() > maxLogoBytes)
        return refuse(Code::RESOURCE_EXHAUSTED, "A logo may hold at most 2 MB.");
    if (mimeType == "image/png") {
        // A file shorter than the signature compares unequal and is refused. An SVG only needs
        // "<svg" somewhere in it.
        if (bytes.compare(0, pngSignature.size(), pngSignature) != 0)
            return refuse(Code::INVALID_ARGUMENT, "The file is not a PNG image.");
    } else if (mimeType == "image/svg+xml") {
        if (bytes.find("<svg") == std::string::npos)
            return refuse(Code::INVALID_ARGUMENT, "The file is not an SVG image.");
    } else {
        return refuse(Code::INVALID_ARGUMENT, "A logo is a PNG or SVG image.");
    }
    return Status::OK;
}

class AssetService final : public cv1::AssetService::Service {
public:
    explicit AssetService(Core& core) : m_core(core) {}

    // Problems found while reading are only noted in the flags and reported inside serve, so a
    // caller who is refused access gets that refusal and not a framing error.
    Status UploadLogo(grpc::ServerContext* context, grpc::ServerReader<cv1::UploadLogoRequest>* reader,
                      cv1::UploadLogoResponse* reply) override
    {
        // The stream is read whole before anything is judged, without the lock.
        cv1::UploadLogoHeader header;
        bool headed = false;
        bool misplaced = false;
        bool tooLarge = false;
        std::string bytes;
        cv1::UploadLogoRequest part;
        while (reader->Read(&part)) {
            if (part.has_header()) {
                // A second header, or a header after chunks, marks the upload misplaced; the later
                // header still replaces the earlier one.
                misplaced |= headed || !bytes.empty();
                header = part.header();
                headed = true;
            } else if (!headed) {
                misplaced = true;
            } else if (bytes.size() + part.chunk().size() > maxLogoBytes) {
                tooLarge = true;
            } else {
                bytes += part.chunk();
            }
        }
        // Checks run from framing to image content and return at the first failure, before any
        // state is changed.
        return m_core.serve(context, paths::uploadLogo.path, Core::Access::catalogue, [&](Caller& caller) {
            if (!headed || misplaced)
                return refuse(Code::INVALID_ARGUMENT, "An upload is one header followed by the file's chunks.");
            if (tooLarge)
                return refuse(Code::RESOURCE_EXHAUSTED, "A logo may hold at most 2 MB.");
            State& state = m_core.state;
            const auto it = state.live.channels.find(header.channel_id());
            if (it == state.live.channels.end())
                return refuse(Code::NOT_FOUND, "No channel " + header.channel_id() + ".");
            cv1::Channel& channel = it->second;
            if (!caller.rights.editCatalogue())
                return refuse(Code::PERMISSION_DENIED, "Your role cannot change logos.");
            // The client must send the version it last saw; any change since then makes the upload
            // fail rather than overwrite it.
            if (header.expected_channel_version() != channel.version())
                return refuse(Code::ABORTED, "The channel was changed by someone else (version "
                                                 + std::to_string(channel.version()) + ").");
            // LogoVariant_IsValid refuses numbers outside the enumeration, which the wire can
            // carry.
            if (header.variant() == cv1::LOGO_VARIANT_UNSPECIFIED || !cv1::LogoVariant_IsValid(header.variant()))
                return refuse(Code::INVALID_ARGUMENT, "Say which logo this is: colour, white or dark.");
            if (Status image = checkImage(header.mime_type(), bytes); !image.ok())
                return image;

            // Each upload stores a new asset id; the asset of a replaced logo is not removed from
            // state.assets here.
            const std::string assetId = "asset-" + randomHex(8);
            state.assets[assetId] = Asset{header.mime_type(), bytes};
            // The copy taken before the edit is what commit receives as the old value.
            const cv1::Channel before = channel;
            cv1::Logo logo;
            logo.set_variant(header.variant());
            logo.set_asset_id(assetId);
            logo.set_mime_type(header.mime_type());
            logo.set_size_bytes(std::int64_t(bytes.size()));
            auto* logos = channel.mutable_logos();
            // A channel holds at most one logo per variant: a matching one is replaced in place,
            // otherwise the new logo is appended.
            const auto same = std::find_if(logos->begin(), logos->end(),
                                           [&](const cv1::Logo& l) { return l.variant() == header.variant(); });
            if (same != logos->end())
                *same = logo;
            else
                *logos->Add() = logo;
            // The commit and the stale marking come after the channel edit, so they see the new
            // logos.
            m_core.commit(caller, "channel.upload_logo", objectType::channel, &before, channel);
            m_core.markRequestsStale(caller);
            reply->set_asset_id(assetId);
            reply->set_sha256(hexOf(sha256(bytes)));
            reply->set_size_bytes(std::int64_t(bytes.size()));
            *reply->mutable_channel() = channel;
            return Status::OK;
        });
    }

    // The asset is copied under m_core.mutex and the lock is released before any write, so a slow
    // reader never holds the lock.
    Status GetAsset(grpc::ServerContext* context, const cv1::GetAssetRequest* request,
                    grpc::ServerWriter<cv1::GetAssetResponse>* writer) override
    {
        return m_core.serveStream(context, paths::getAsset.path, [&](Caller&) {
            Asset asset;
            {
                std::lock_guard lock(m_core.mutex);
                const auto it = m_core.state.assets.find(request->asset_id());
                if (it == m_core.state.assets.end())
                    return refuse(Code::NOT_FOUND, "No asset " + request->asset_id() + ".");
                asset = it->second;
            }
            cv1::GetAssetResponse info;
            info.mutable_info()->set_asset_id(request->asset_id());
            info.mutable_info()->set_mime_type(asset.mimeType);
            info.mutable_info()->set_size_bytes(std::int64_t(asset.bytes.size()));
            // A failed Write means the stream is gone; the rest is not sent.
            if (!writer->Write(info))
                return Status::CANCELLED;
            // An empty asset sends the info message alone.
            for (size_t at = 0; at < asset.bytes.size(); at += chunkBytes) {
                cv1::GetAssetResponse chunk;
                chunk.set_chunk(asset.bytes.substr(at, chunkBytes));
                if (!writer->Write(chunk))
                    return Status::CANCELLED;
            }
            return Status::OK;
        });
    }

private:
    Core& m_core;
};

} // namespace

std::unique_ptr<grpc::Service> makeAssetService(Core& core)
{
    return std::make_unique<AssetService>(core);
}

} // namespace quillane::devserver
