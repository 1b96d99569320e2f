#include "tools/devserver/Services.h"

#include "velmora/console/v1/services.grpc.pb.h"

namespace quillane::devserver {

std::unique_ptr<grpc::Service> makePublishService(Core&)
{
    return std::make_unique<cv1::PublishService::Service>();
}

} // namespace quillane::devserver
