#include "tools/devserver/Services.h"

#include "velmora/console/v1/services.grpc.pb.h"

namespace quillane::devserver {

std::unique_ptr<grpc::Service> makeUserService(Core&)
{
    return std::make_unique<cv1::UserService::Service>();
}

} // namespace quillane::devserver
