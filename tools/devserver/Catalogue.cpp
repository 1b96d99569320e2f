// The catalogue service: channels, bundles, package templates, device
// counts. The changes and their rules are in CatalogueChanges.cpp.

#include "rpc/RpcMethods.h"
#include "tools/devserver/CatalogueChanges.h"
#include "tools/devserver/Services.h"

#include "velmora/console/v1/services.grpc.pb.h"

#include <QString>

namespace quillane::devserver {

namespace {

using Access = Core::Access;
namespace paths = rpc::console;

// All filters must hold; an unspecified enumeration or empty string matches any channel. The text
// is matched case-insensitively within "id display_name short_name", so it can also match across
// the space between two fields.
bool matches(const cv1::Channel& channel, const cv1::ListChannelsRequest& request, const QString& text)
{
    if (request.carriage_class() != cv1::CARRIAGE_CLASS_UNSPECIFIED
        && channel.profile().carriage_class() != request.carriage_class())
        return false;
    if (!request.bundle_id().empty() && channel.bundle_id() != request.bundle_id())
        return false;
    if (request.status() != cv1::CHANNEL_STATUS_UNSPECIFIED && channel.profile().status() != request.status())
        return false;
    if (request.unbundled_only() && !channel.bundle_id().empty())
        return false;
    if (!text.isEmpty()) {
        const QString haystack = QString::fromStdString(channel.id() + " " + channel.profile().display_name() + " "
                                                        + channel.profile().short_name());
        if (!haystack.contains(text, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

class CatalogService final : public cv1::CatalogService::Service {
public:
    // m_changes works on the same core, so its changes act on the state these reads return.
    explicit CatalogService(Core& core) : m_core(core), m_changes(core) {}

    // The page token is compared with < against channel ids, so paging relies on channels being
    // visited in ascending id order.
    grpc::Status ListChannels(grpc::ServerContext* context, const cv1::ListChannelsRequest* request,
                              cv1::ListChannelsResponse* reply) override
    {
        return m_core.serve(context, paths::listChannels.path, Access::catalogue, [&](Caller&) {
            if (request->page_size() < 0)
                return refuse(grpc::StatusCode::INVALID_ARGUMENT, "The page size cannot be negative.");
            const QString text = QString::fromStdString(request->text()).trimmed();
            const auto& channels = m_core.state.live.channels;
            // The page token is the id of the first channel of the page.
            int total = 0;
            for (const auto& [id, channel] : channels) {
                if (!matches(channel, *request, text))
                    continue;
                ++total;
                // Nothing sorts before an empty token, so the first page starts at the first
                // match.
                if (id < request->page_token())
                    continue;
                // Page size 0 returns every match. When the page is full, the next match's id
                // becomes the token and the loop keeps going only to finish the total: size 2 with
                // matches a, b, c, d gives a, b, token c and total 4.
                if (request->page_size() > 0 && reply->channels_size() == request->page_size()) {
                    if (reply->next_page_token().empty())
                        reply->set_next_page_token(id);
                    continue;
                }
                *reply->add_channels() = channel;
            }
            reply->set_total(total);
            return grpc::Status::OK;
        });
    }

    grpc::Status GetChannel(grpc::ServerContext* context, const cv1::GetChannelRequest* request,
                            cv1::Channel* reply) override
    {
        return m_core.serve(context, paths::getChannel.path, Access::catalogue, [&](Caller&) {
            const auto it = m_core.state.live.channels.find(request->id());
            if (it == m_core.state.live.channels.end())
                return refuse(grpc::StatusCode::NOT_FOUND, "No channel " + request->id() + ".");
            *reply = it->second;
            return grpc::Status::OK;
        });
    }

    grpc::Status ListBundles(grpc::ServerContext* context, const cv1::ListBundlesRequest*,
                             cv1::ListBundlesResponse* reply) override
    {
        return m_core.serve(context, paths::listBundles.path, Access::catalogue, [&](Caller&) {
            // Unbundled channels count under the empty id. counts[id] adds a zero for a bundle
            // with no channels.
            std::map<std::string, int> counts;
            for (const auto& [id, channel] : m_core.state.live.channels)
                ++counts[channel.bundle_id()];
            for (const auto& [id, bundle] : m_core.state.live.bundles) {
                cv1::Bundle& listed = *reply->add_bundles();
                listed = bundle;
                listed.set_channel_count(counts[id]);
            }
            return grpc::Status::OK;
        });
    }

    grpc::Status ListPackages(grpc::ServerContext* context, const cv1::ListPackagesRequest*,
                              cv1::ListPackagesResponse* reply) override
    {
        return m_core.serve(context, paths::listPackages.path, Access::catalogue, [&](Caller&) {
            for (const auto& [id, package] : m_core.state.live.packages)
                *reply->add_packages() = package;
            return grpc::Status::OK;
        });
    }

    grpc::Status GetPackageUsage(grpc::ServerContext* context, const cv1::GetPackageUsageRequest*,
                                 cv1::GetPackageUsageResponse* reply) override
    {
        // Only roles that can save profiles or export releases see the counts.
        return m_core.serve(context, paths::getPackageUsage.path, Access::catalogue, [&](Caller& caller) {
            // Viewers, schedulers and tenant roles read everything but these.
            if (!caller.rights.saveProfile() && !caller.rights.exportRelease())
                return refuse(grpc::StatusCode::PERMISSION_DENIED, "Your role cannot see device counts.");
            *reply = m_core.state.usage;
            return grpc::Status::OK;
        });
    }

    // Like the change calls below, this only runs the rule in CatalogueChanges inside serve, which
    // supplies the Caller.
    grpc::Status UpdateChannelProfile(grpc::ServerContext* context, const cv1::UpdateChannelProfileRequest* request,
                                      cv1::Channel* reply) override
    {
        return m_core.serve(context, paths::updateChannelProfile.path, Access::catalogue,
                            [&](Caller& caller) { return m_changes.updateProfile(caller, *request, *reply); });
    }

    grpc::Status CreateBundle(grpc::ServerContext* context, const cv1::CreateBundleRequest* request,
                              cv1::Bundle* reply) override
    {
        return m_core.serve(context, paths::createBundle.path, Access::catalogue,
                            [&](Caller& caller) { return m_changes.createBundle(caller, request->bundle(), *reply); });
    }

    grpc::Status UpdateBundle(grpc::ServerContext* context, const cv1::UpdateBundleRequest* request,
                              cv1::Bundle* reply) override
    {
        return m_core.serve(context, paths::updateBundle.path, Access::catalogue,
                            [&](Caller& caller) { return m_changes.updateBundle(caller, *request, *reply); });
    }

    grpc::Status DeleteBundle(grpc::ServerContext* context, const cv1::DeleteBundleRequest* request,
                              cv1::DeleteBundleResponse*) override
    {
        return m_core.serve(context, paths::deleteBundle.path, Access::catalogue,
                            [&](Caller& caller) { return m_changes.deleteBundle(caller, *request); });
    }

    grpc::Status AssignChannel(grpc::ServerContext* context, const cv1::AssignChannelRequest* request,
                               cv1::Channel* reply) override
    {
        return m_core.serve(context, paths::assignChannel.path, Access::catalogue,
                            [&](Caller& caller) { return m_changes.assign(caller, *request, *reply); });
    }

    grpc::Status RenumberBundle(grpc::ServerContext* context, const cv1::RenumberBundleRequest* request,
                                cv1::RenumberBundleResponse* reply) override
    {
        return m_core.serve(context, paths::renumberBundle.path, Access::catalogue,
                            [&](Caller& caller) { return m_changes.renumber(caller, *request, *reply); });
    }

    grpc::Status MoveBundleRange(grpc::ServerContext* context, const cv1::MoveBundleRangeRequest* request,
                                 cv1::MoveBundleRangeResponse* reply) override
    {
        return m_core.serve(context, paths::moveBundleRange.path, Access::catalogue,
                            [&](Caller& caller) { return m_changes.moveRange(caller, *request, *reply); });
    }

    grpc::Status CreatePackage(grpc::ServerContext* context, const cv1::CreatePackageRequest* request,
                               cv1::PackageTemplate* reply) override
    {
        return m_core.serve(context, paths::createPackage.path, Access::catalogue, [&](Caller& caller) {
            return m_changes.createPackage(caller, request->package(), *reply);
        });
    }

    grpc::Status UpdatePackage(grpc::ServerContext* context, const cv1::UpdatePackageRequest* request,
                               cv1::PackageTemplate* reply) override
    {
        return m_core.serve(context, paths::updatePackage.path, Access::catalogue,
                            [&](Caller& caller) { return m_changes.updatePackage(caller, *request, *reply); });
    }

    grpc::Status DeletePackage(grpc::ServerContext* context, const cv1::DeletePackageRequest* request,
                               cv1::DeletePackageResponse*) override
    {
        return m_core.serve(context, paths::deletePackage.path, Access::catalogue,
                            [&](Caller& caller) { return m_changes.deletePackage(caller, *request); });
    }

private:
    Core& m_core;
    // Holds the catalogue change rules that the write calls above delegate to.
    CatalogueChanges m_changes;
};

} // namespace

std::unique_ptr<grpc::Service> makeCatalogService(Core& core)
{
    return std::make_unique<CatalogService>(core);
}

} // namespace quillane::devserver
