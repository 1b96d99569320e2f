#pragma once
// A console client for tests whose calls the test completes itself.
//
// Every operation is recorded as a FakeCall: the operation's name (the
// method name; `export_` is recorded as "export"), the request message it
// would put on the wire (built exactly as the real client builds it), the
// bearer token at the time, and for uploadLogo the bytes. The call then
// waits until the test answers it, in any order:
//
//     FakeConsoleApi api;
//     CatalogStore store(api);
//     auto running = store.reloadAll();
//     api.next("listBundles").reply(bundlesResponse);      // the RPC's reply message
//     api.next("listChannels").fail(grpc::StatusCode::UNAVAILABLE, "down"); // or any status
//     EXPECT_EQ(api.next("assignChannel").requestAs<cv1::AssignChannelRequest>().lcn(), 7);
//
// Answering resumes the waiting coroutine at once, inside reply()/fail(), so
// the test can check the state right after. A reply is the RPC's own reply
// message (ListBundlesResponse for listBundles, Channel for getChannel, ...);
// reply() with no argument sends the empty reply. setResponder() answers
// calls as they are made ("answer at once" for benchmarks and for tests that
// only care about one call). Destroying the fake fails every call still
// pending with CANCELLED, so no coroutine is left waiting.
//
// Session operations behave the same way (login, logout, whoAmI,
// changePassword, getAsset: the reply is a GetAssetResponse whose chunk is
// the whole asset). A failure with UNAUTHENTICATED while a token is set (login
// excepted) runs the onExpired callback before the caller sees it, and a
// reply runs the success listener (setOnCallSucceeded), as the real client
// does. watch() records a FakeWatch that the test drives with push() and
// finish(). close() completes at once; calls made after it fail at once with
// CANCELLED.

#include "console/api/ConsoleClient.h"
#include "rpc/Endpoint.h"

#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillane::test {

// One call made on the fake.
class FakeCall {
public:
    const QString& operation() const { return m_operation; }
    const google::protobuf::Message& request() const { return *m_request; }
    // The request as its message type; fails the test on another type.
    template <class M>
    const M& requestAs() const
    {
        const auto* typed = dynamic_cast<const M*>(m_request.get());
        if (!typed) {
            ADD_FAILURE() << m_operation.toStdString() << " sent " << m_request->GetTypeName()
                          << ", not " << M::descriptor()->full_name();
            throw std::runtime_error("request of another type");
        }
        return *typed;
    }
    // The bytes of an uploadLogo call.
    const QByteArray& payload() const { return m_payload; }
    // The bearer token when the call was made (empty: none).
    const QString& token() const { return m_token; }

    bool isPending() const { return !m_done; }
    bool succeeded() const { return m_done && !m_failure; }
    bool failed() const { return m_done && m_failure.has_value(); }

    // Completes the call with the RPC's reply message (copied or moved).
    template <class M>
        requires std::derived_from<std::remove_cvref_t<M>, google::protobuf::Message>
    void reply(M&& response)
    {
        using Type = std::remove_cvref_t<M>;
        if constexpr (std::is_same_v<Type, google::protobuf::Message>) {
            std::unique_ptr<google::protobuf::Message> copy(response.New());
            copy->CopyFrom(response);
            complete(std::move(copy), std::nullopt);
        } else {
            complete(std::make_unique<Type>(std::forward<M>(response)), std::nullopt);
        }
    }
    // Completes the call with an empty reply of its type.
    void reply();
    // Fails the call with a status, mapped as the real client maps it: an
    // empty message becomes the status name, UNAVAILABLE reads "Cannot reach
    // the server (...).".
    void fail(grpc::StatusCode code, QString message = QString());
    void fail(ApiError error);

private:
    friend class FakeConsoleApi;
    friend struct FakeCallAwaiter;

    void complete(std::unique_ptr<google::protobuf::Message> response, std::optional<ApiError> failure);

    QString m_operation;
    std::unique_ptr<google::protobuf::Message> m_request;
    QByteArray m_payload;
    QString m_token;
    const google::protobuf::Descriptor* m_replyType = nullptr;
    bool m_done = false;
    std::unique_ptr<google::protobuf::Message> m_response;
    std::optional<ApiError> m_failure;
    std::coroutine_handle<> m_waiter;
    std::function<void(const ApiError&)> m_beforeFailure;
    std::function<void()> m_beforeSuccess;
};

// One change stream opened with watch().
class FakeWatch {
public:
    const QString& token() const { return m_token; }
    bool isCancelled() const { return m_cancelled; }
    bool isEnded() const { return m_ended; }
    // Still delivering: neither cancelled nor ended.
    bool isOpen() const { return !m_cancelled && !m_ended; }

    // Delivers one event; false (nothing delivered) once cancelled or ended.
    bool push(const cv1::ChangeEvent& event);
    bool push(cv1::ChangeEventKind kind, const QString& objectType = QString(),
              const QString& objectId = QString());
    // Ends the stream: cleanly (none) or with a failure. Nothing after a cancel.
    void finish(std::optional<ApiError> failure = std::nullopt);

private:
    friend class FakeConsoleApi;
    friend class FakeWatchSubscription;

    WatchHandlers m_handlers;
    QString m_token;
    bool m_cancelled = false;
    bool m_ended = false;
};

class FakeConsoleApi : public ConsoleClient {
public:
    using Responder = std::function<void(FakeCall&)>;

    FakeConsoleApi();
    ~FakeConsoleApi() override;

    // Another client on the same record: calls, watches, token and settings
    // are shared, so the test can keep this fake while the code under test
    // owns (and deletes) the one it was handed. Deleting a share fails
    // nothing; pending calls fail when this fake (the test's) goes, even
    // while the code under test still holds a share: nobody is left to
    // answer them, and a coroutine waiting on one would keep its share, and
    // so itself, alive for ever.
    std::unique_ptr<FakeConsoleApi> share() const;

    // Every call in the order made. The calls stay alive while the fake
    // does, so a FakeCall& from next() stays valid.
    const std::vector<std::shared_ptr<FakeCall>>& calls() const { return m_state->calls; }
    // The operation names of calls(), in order.
    QStringList operations() const;
    std::vector<FakeCall*> pending() const;
    // The first pending call of `operation`; fails the test (and throws)
    // when there is none.
    FakeCall& next(const QString& operation);
    // The most recent call of `operation`, pending or not; fails the test
    // (and throws) when there is none.
    FakeCall& last(const QString& operation);
    int count(const QString& operation) const;
    // Drops the finished calls from calls() (for long benchmark runs).
    void forgetFinished();

    // Runs for every new call before it waits; may answer it at once.
    void setResponder(Responder responder) { m_state->responder = std::move(responder); }
    // Runs for every new watch() before it returns; may finish it at once.
    void setWatchResponder(std::function<void(FakeWatch&)> responder)
    {
        m_state->watchResponder = std::move(responder);
    }
    void setOnExpired(std::function<void()> onExpired) { m_state->onExpired = std::move(onExpired); }

    const std::vector<std::shared_ptr<FakeWatch>>& watches() const { return m_state->watches; }
    bool isClosed() const { return m_state->closed; }

    // ConsoleApi
    QCoro::Task<cv1::ListChannelsResponse> listChannels(cv1::ListChannelsRequest request) override;
    QCoro::Task<cv1::Channel> getChannel(QString id) override;
    QCoro::Task<cv1::Channel> updateChannelProfile(QString id, qint64 expectedVersion,
                                                   cv1::ChannelProfile profile) override;
    QCoro::Task<std::vector<cv1::Bundle>> listBundles() override;
    QCoro::Task<cv1::Bundle> createBundle(cv1::Bundle bundle) override;
    QCoro::Task<cv1::Bundle> updateBundle(cv1::Bundle bundle, qint64 expectedVersion) override;
    QCoro::Task<> deleteBundle(QString id, qint64 expectedVersion) override;
    QCoro::Task<cv1::Channel> assignChannel(QString channelId, QString bundleId, qint32 lcn,
                                            qint64 expectedVersion) override;
    QCoro::Task<std::vector<cv1::Channel>> renumberBundle(
        QString bundleId, std::vector<cv1::LcnAssignment> assignments) override;
    QCoro::Task<cv1::MoveBundleRangeResponse> moveBundleRange(cv1::MoveBundleRangeRequest request) override;
    QCoro::Task<std::vector<cv1::PackageTemplate>> listPackages() override;
    QCoro::Task<cv1::PackageTemplate> createPackage(cv1::PackageTemplate package) override;
    QCoro::Task<cv1::PackageTemplate> updatePackage(cv1::PackageTemplate package,
                                                    qint64 expectedVersion) override;
    QCoro::Task<> deletePackage(QString id, qint64 expectedVersion) override;
    QCoro::Task<cv1::GetPackageUsageResponse> getPackageUsage() override;
    QCoro::Task<cv1::UploadLogoResponse> uploadLogo(cv1::UploadLogoHeader header, QByteArray bytes) override;
    QCoro::Task<cv1::ValidateResponse> validate() override;
    QCoro::Task<cv1::DiffResponse> diff() override;
    QCoro::Task<cv1::ExportResponse> export_(QString note, QStringList acknowledged,
                                             QString expectedDiffHash) override;
    QCoro::Task<std::vector<cv1::Export>> listExports() override;
    QCoro::Task<cv1::PendingExport> requestExport(QString expectedDiffHash, QStringList acknowledged,
                                                  QString note) override;
    QCoro::Task<std::vector<cv1::PendingExport>> listExportRequests() override;
    QCoro::Task<cv1::ExportResponse> approveExportRequest(QString id, QString expectedDiffHash) override;
    QCoro::Task<cv1::PendingExport> rejectExportRequest(QString id, QString reason) override;
    QCoro::Task<cv1::PendingExport> cancelExportRequest(QString id) override;
    QCoro::Task<cv1::ListAuditResponse> listAudit(cv1::ListAuditRequest request) override;
    QCoro::Task<std::vector<cv1::User>> listUsers() override;
    QCoro::Task<cv1::CreateUserResponse> createUser(cv1::CreateUserRequest request) override;
    QCoro::Task<cv1::User> setRoles(QString username, std::vector<cv1::Role> roles) override;
    QCoro::Task<QString> resetPassword(QString username, QString password = QString()) override;
    QCoro::Task<cv1::User> disableUser(QString username) override;
    QCoro::Task<cv1::User> enableUser(QString username) override;

    // ConsoleClient
    void setToken(QString token) override { m_state->token = std::move(token); }
    QString token() const override { return m_state->token; }
    void setOnCallSucceeded(std::function<void()> listener) override
    {
        m_state->onCallSucceeded = std::move(listener);
    }
    QCoro::Task<cv1::LoginResponse> login(QString username, QString password, QString totp) override;
    QCoro::Task<> logout() override;
    QCoro::Task<cv1::User> whoAmI() override;
    QCoro::Task<> changePassword(QString oldPassword, QString newPassword) override;
    QCoro::Task<QByteArray> getAsset(QString assetId) override;
    std::unique_ptr<WatchSubscription> watch(WatchHandlers handlers) override;
    QCoro::Task<> close() override;

private:
    std::shared_ptr<FakeCall> start(QString operation, std::unique_ptr<google::protobuf::Message> request,
                                    const google::protobuf::Descriptor* replyType,
                                    QByteArray payload = QByteArray());
    template <class Reply, class Request>
    QCoro::Task<Reply> roundTrip(QString operation, Request request, QByteArray payload = QByteArray());

    // What every client made by share() records into.
    struct State {
        std::vector<std::shared_ptr<FakeCall>> calls;
        std::vector<std::shared_ptr<FakeWatch>> watches;
        Responder responder;
        std::function<void(FakeWatch&)> watchResponder;
        std::function<void()> onExpired;
        std::function<void()> onCallSucceeded;
        QString token;
        bool closed = false;
        bool destroying = false;
    };

    explicit FakeConsoleApi(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
    bool m_isShare = false;
};

// The session controller's API factory for tests: one fake per session
// attempt, handed out through share() so the fake outlives the client the
// controller deletes.
//
//     FakeClientFactory clients;
//     clients.onCreate = [](FakeConsoleApi& api) { api.setResponder(...); };
//     SessionController controller(clients.factory(), identity, store, options);
//     ...
//     clients.last().next("whoAmI").reply(...);
class FakeClientFactory {
public:
    // Runs on every new fake before it is handed out.
    std::function<void(FakeConsoleApi&)> onCreate;

    std::function<std::unique_ptr<ConsoleClient>(const Endpoint&, std::function<void()>)> factory();

    // Every fake made so far, oldest first.
    const std::vector<std::shared_ptr<FakeConsoleApi>>& made() const { return m_made; }
    int count() const { return int(m_made.size()); }
    // The newest fake; fails the test (and throws) when none was made.
    FakeConsoleApi& last() const;
    const std::vector<Endpoint>& endpoints() const { return m_endpoints; }

private:
    std::vector<std::shared_ptr<FakeConsoleApi>> m_made;
    std::vector<Endpoint> m_endpoints;
};

} // namespace quillane::test
