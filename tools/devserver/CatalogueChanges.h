#pragma once
// Changes of the catalogue with their rules: the rights of each role,
// the object versions, and the range and number rules. Each runs under the
// core's lock; a change that is refused changes nothing.

#include "tools/devserver/Core.h"

namespace quillane::devserver {

// The bundle with its channel count as the server counts it.
cv1::Bundle withCount(const State& state, const cv1::Bundle& bundle);

class CatalogueChanges {
public:
    explicit CatalogueChanges(Core& core) : m_core(core) {}

    grpc::Status updateProfile(const Caller& caller, const cv1::UpdateChannelProfileRequest& request,
                               cv1::Channel& reply);
    grpc::Status createBundle(const Caller& caller, const cv1::Bundle& bundle, cv1::Bundle& reply);
    grpc::Status updateBundle(const Caller& caller, const cv1::UpdateBundleRequest& request, cv1::Bundle& reply);
    grpc::Status deleteBundle(const Caller& caller, const cv1::DeleteBundleRequest& request);
    grpc::Status assign(const Caller& caller, const cv1::AssignChannelRequest& request, cv1::Channel& reply);
    grpc::Status renumber(const Caller& caller, const cv1::RenumberBundleRequest& request,
                          cv1::RenumberBundleResponse& reply);
    grpc::Status moveRange(const Caller& caller, const cv1::MoveBundleRangeRequest& request,
                           cv1::MoveBundleRangeResponse& reply);
    grpc::Status createPackage(const Caller& caller, const cv1::PackageTemplate& package,
                               cv1::PackageTemplate& reply);
    grpc::Status updatePackage(const Caller& caller, const cv1::UpdatePackageRequest& request,
                               cv1::PackageTemplate& reply);
    grpc::Status deletePackage(const Caller& caller, const cv1::DeletePackageRequest& request);

private:
    Core& m_core;
};

} // namespace quillane::devserver
