#pragma once
// The gRPC services of the development server, each over the shared core.

#include "tools/devserver/Core.h"

#include <grpcpp/impl/service_type.h>

#include <memory>

namespace quillane::devserver {

std::unique_ptr<grpc::Service> makeConsoleAuthService(Core& core);
std::unique_ptr<grpc::Service> makeIdentityAuthService(Core& core);
std::unique_ptr<grpc::Service> makeCatalogService(Core& core);
std::unique_ptr<grpc::Service> makeAssetService(Core& core);
std::unique_ptr<grpc::Service> makePublishService(Core& core);
std::unique_ptr<grpc::Service> makeAuditService(Core& core);
std::unique_ptr<grpc::Service> makeUserService(Core& core);
std::unique_ptr<grpc::Service> makeWatchService(Core& core);

} // namespace quillane::devserver
