#include "tools/devserver/Services.h"

#include "velmora/console/v1/services.grpc.pb.h"

namespace quillane::devserver {

std::unique_ptr<grpc::Service> makeAssetService(Core&)
{
    return std::make_unique<cv1::AssetService::Service>();
}

} // namespace quillane::devserver
