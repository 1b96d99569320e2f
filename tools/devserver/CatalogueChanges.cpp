#include "tools/devserver/CatalogueChanges.h"

#include "tools/devserver/Audit.h"

namespace quillane::devserver {

namespace {

std::string nameOf(const cv1::Channel& channel)
{
    return channel.profile().display_name().empty() ? channel.id() : channel.profile().display_name();
}

grpc::Status changedSince(const std::string& what, std::int64_t version, std::int64_t expected)
{
    return refuse(grpc::StatusCode::ABORTED, what + " was changed by someone else (version " + std::to_string(version)
                                                 + ", you read " + std::to_string(expected) + ").");
}

grpc::Status noRight(const std::string& what)
{
    return refuse(grpc::StatusCode::PERMISSION_DENIED, "Your role cannot " + what + ".");
}

grpc::Status notYet()
{
    return refuse(grpc::StatusCode::UNIMPLEMENTED, "Not served yet.");
}

} // namespace

cv1::Bundle withCount(const State& state, const cv1::Bundle& bundle)
{
    cv1::Bundle counted = bundle;
    int count = 0;
    for (const auto& [id, channel] : state.live.channels)
        count += channel.bundle_id() == bundle.id() ? 1 : 0;
    counted.set_channel_count(count);
    return counted;
}

grpc::Status CatalogueChanges::updateProfile(const Caller& caller, const cv1::UpdateChannelProfileRequest& request,
                                             cv1::Channel& reply)
{
    State& state = m_core.state;
    const auto it = state.live.channels.find(request.id());
    if (it == state.live.channels.end())
        return refuse(grpc::StatusCode::NOT_FOUND, "No channel " + request.id() + ".");
    cv1::Channel& channel = it->second;
    if (!caller.rights.saveProfile())
        return noRight("change channels");
    if (request.expected_version() != channel.version())
        return changedSince(nameOf(channel), channel.version(), request.expected_version());
    // Commercial terms need the commercial right, everything else the
    // catalogue right.
    cv1::ChannelProfile otherBefore = channel.profile();
    cv1::ChannelProfile otherAfter = request.profile();
    const bool costChanged = otherBefore.content_cost().SerializeAsString()
        != otherAfter.content_cost().SerializeAsString();
    otherBefore.clear_content_cost();
    otherAfter.clear_content_cost();
    const bool restChanged = otherBefore.SerializeAsString() != otherAfter.SerializeAsString();
    if (costChanged && !caller.rights.editCost())
        return noRight("change the content cost");
    if (restChanged && !caller.rights.editCatalogue())
        return noRight("change this channel's profile");
    if (request.profile().display_name().empty())
        return refuse(grpc::StatusCode::INVALID_ARGUMENT, "A channel needs a display name.");
    const cv1::Channel before = channel;
    *channel.mutable_profile() = request.profile();
    m_core.commit(caller, "channel.update_profile", objectType::channel, &before, channel);
    reply = channel;
    return grpc::Status::OK;
}
grpc::Status CatalogueChanges::createBundle(const Caller&, const cv1::Bundle&, cv1::Bundle&) { return notYet(); }
grpc::Status CatalogueChanges::updateBundle(const Caller&, const cv1::UpdateBundleRequest&, cv1::Bundle&)
{
    return notYet();
}
grpc::Status CatalogueChanges::deleteBundle(const Caller&, const cv1::DeleteBundleRequest&) { return notYet(); }
grpc::Status CatalogueChanges::assign(const Caller&, const cv1::AssignChannelRequest&, cv1::Channel&)
{
    return notYet();
}
grpc::Status CatalogueChanges::renumber(const Caller&, const cv1::RenumberBundleRequest&, cv1::RenumberBundleResponse&)
{
    return notYet();
}
grpc::Status CatalogueChanges::moveRange(const Caller&, const cv1::MoveBundleRangeRequest&,
                                         cv1::MoveBundleRangeResponse&)
{
    return notYet();
}
grpc::Status CatalogueChanges::createPackage(const Caller&, const cv1::PackageTemplate&, cv1::PackageTemplate&)
{
    return notYet();
}
grpc::Status CatalogueChanges::updatePackage(const Caller&, const cv1::UpdatePackageRequest&, cv1::PackageTemplate&)
{
    return notYet();
}
grpc::Status CatalogueChanges::deletePackage(const Caller&, const cv1::DeletePackageRequest&) { return notYet(); }

} // namespace quillane::devserver
