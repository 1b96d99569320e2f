/*
 * Each ConsoleClient operation builds its request message and hands it to roundTrip, which records
 * a FakeCall through start() and then suspends on a FakeCallAwaiter until the test calls reply()
 * or fail() on that call. complete() type-checks the reply, runs the call's before-hooks (session
 * expiry or the success listener), stores the outcome and resumes the suspended coroutine on the
 * spot. All recording goes into a State shared by the test's fake and every share() of it; only
 * the non-share destructor fails what is still pending. watch() records FakeWatch streams that the
 * test drives, and FakeClientFactory makes one fake per request and hands out a share of it.
 */
#include "support/FakeConsoleApi.h"

#include <google/protobuf/empty.pb.h>
#include <grpcpp/support/status.h>

#include <algorithm>
#include <utility>

namespace quillane::test {

namespace {

// Converts each text to UTF-8 and appends it in the same order; an empty list gives an empty
// field.
google::protobuf::RepeatedPtrField<std::string> utf8List(const QStringList& texts)
{
    google::protobuf::RepeatedPtrField<std::string> list;
    for (const QString& text : texts)
        *list.Add() = utf8(text);
    return list;
}

// Moves the elements out of a reply's repeated field into a vector, in order; the callers pass a
// field of a local reply that is not read afterwards.
template <class T>
std::vector<T> vectorFrom(google::protobuf::RepeatedPtrField<T>* field)
{
    std::vector<T> items;
    // size() is an int, hence the cast; reserving up front avoids regrowth while moving.
    items.reserve(size_t(field->size()));
    for (T& item : *field)
        items.push_back(std::move(item));
    return items;
}

} // namespace

// --- FakeCall ----------------------------------------------------------------

// Suspends the fake's operation until the test answers its call.
struct FakeCallAwaiter {
    // Shared ownership keeps the call alive while the coroutine is suspended, even if
    // forgetFinished() or the fake's teardown drops it from the State.
    std::shared_ptr<FakeCall> call;

    // True when start() already completed the call (responder, closed fake or teardown); the
    // coroutine then never suspends and goes straight to await_resume.
    bool await_ready() const noexcept { return call->m_done; }
    // Keeps the single handle that complete() resumes; the call has no room for a second waiter.
    void await_suspend(std::coroutine_handle<> waiter) noexcept { call->m_waiter = waiter; }
    // A failure is rethrown as ApiError inside the awaiting coroutine; otherwise the stored
    // response is handed over and m_response is left empty.
    std::unique_ptr<google::protobuf::Message> await_resume()
    {
        if (call->m_failure)
            throw *call->m_failure;
        return std::move(call->m_response);
    }
};

// Builds a default instance of the expected reply type from the generated factory, so it matches
// m_replyType; for listBundles this is an empty ListBundlesResponse.
void FakeCall::reply()
{
    const google::protobuf::Message* prototype =
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(m_replyType);
    complete(std::unique_ptr<google::protobuf::Message>(prototype->New()), std::nullopt);
}

void FakeCall::fail(grpc::StatusCode code, QString message)
{
    // The error the real client raises for that status (the status name for
    // an empty message, the unreachable-server text for UNAVAILABLE).
    fail(ApiError::from(grpc::Status(code, utf8(message))));
}

void FakeCall::fail(ApiError error)
{
    // A failure carries no response message.
    complete(nullptr, std::move(error));
}

// Order matters: the duplicate check, then the type check, then the hooks, then storing the
// result, and only then resuming the waiter.
void FakeCall::complete(std::unique_ptr<google::protobuf::Message> response, std::optional<ApiError> failure)
{
    // A second answer is reported and ignored; the first outcome stays.
    if (m_done) {
        ADD_FAILURE() << m_operation.toStdString() << " was answered twice";
        return;
    }
    // A reply whose type differs from the one roundTrip asked for becomes an UNKNOWN failure, so
    // roundTrip's static_cast never sees a message of the wrong type.
    if (response && response->GetDescriptor() != m_replyType) {
        ADD_FAILURE() << m_operation.toStdString() << " answered with " << response->GetTypeName()
                      << ", expected " << m_replyType->full_name();
        response.reset();
        failure = ApiError(grpc::StatusCode::UNKNOWN, QStringLiteral("reply of the wrong type"));
    }
    // Hooks run before the waiter resumes, so, for example, onExpired has already run by the time
    // the caller sees the UNAUTHENTICATED error.
    if (failure && m_beforeFailure)
        m_beforeFailure(*failure);
    else if (!failure && m_beforeSuccess)
        m_beforeSuccess();
    // The outcome is stored before resuming, because the resumed coroutine reads it at once in
    // await_resume.
    m_done = true;
    m_response = std::move(response);
    m_failure = std::move(failure);
    // Resume the operation (and whatever awaits it) right here.
    if (m_waiter)
        std::exchange(m_waiter, {}).resume();
}

// --- FakeWatch ---------------------------------------------------------------

bool FakeWatch::push(const cv1::ChangeEvent& event)
{
    // A cancelled or ended stream delivers nothing and reports false, e.g. once the code under
    // test has dropped its FakeWatchSubscription.
    if (!isOpen())
        return false;
    if (m_handlers.onEvent)
        m_handlers.onEvent(event);
    return true;
}

// Builds the event from its three parts; an omitted type or id is set as an empty string.
bool FakeWatch::push(cv1::ChangeEventKind kind, const QString& objectType, const QString& objectId)
{
    cv1::ChangeEvent event;
    event.set_kind(kind);
    event.set_object_type(utf8(objectType));
    event.set_object_id(utf8(objectId));
    return push(event);
}

// Does nothing after a cancel or an earlier finish, so onEnd runs at most once per stream.
void FakeWatch::finish(std::optional<ApiError> failure)
{
    if (!isOpen())
        return;
    // Marked ended before onEnd runs, so a handler that pushes from inside onEnd finds the stream
    // closed and gets false.
    m_ended = true;
    if (m_handlers.onEnd)
        m_handlers.onEnd(std::move(failure));
}

// The handle given to the code under test; it shares ownership of the FakeWatch, and destroying it
// cancels the stream.
class FakeWatchSubscription : public WatchSubscription {
public:
    explicit FakeWatchSubscription(std::shared_ptr<FakeWatch> watch) : m_watch(std::move(watch)) {}
    ~FakeWatchSubscription() override { cancel(); }
    // Sets the flag only: onEnd does not run on a cancel, and later push() and finish() calls do
    // nothing.
    void cancel() override { m_watch->m_cancelled = true; }

private:
    std::shared_ptr<FakeWatch> m_watch;
};

// --- FakeConsoleApi: bookkeeping -------------------------------------------

FakeConsoleApi::FakeConsoleApi() : m_state(std::make_shared<State>()) {}

// Uses the same State and is marked as a share, so its destructor fails nothing.
FakeConsoleApi::FakeConsoleApi(std::shared_ptr<State> state) : m_state(std::move(state)), m_isShare(true) {}

std::unique_ptr<FakeConsoleApi> FakeConsoleApi::share() const
{
    // The constructor taking a State is private, so make_unique cannot reach it.
    return std::unique_ptr<FakeConsoleApi>(new FakeConsoleApi(m_state));
}

FakeConsoleApi::~FakeConsoleApi()
{
    if (m_isShare)
        return; // the test's own fake fails what is pending when it goes
    // A completion always fires: whatever still waits ends with CANCELLED,
    // and calls made on a share from now on fail at once.
    m_state->destroying = true;
    // Iterates over a copy of the pointers, since failing a call resumes caller code while the
    // loop is still running.
    const auto calls = m_state->calls;
    for (const auto& call : calls) {
        if (call->isPending()) {
            // No hook runs for the teardown failure.
            call->m_beforeFailure = nullptr;
            call->fail(grpc::StatusCode::CANCELLED);
        }
    }
}

QStringList FakeConsoleApi::operations() const
{
    QStringList names;
    for (const auto& call : m_state->calls)
        names.append(call->operation());
    return names;
}

// The pointers stay valid while the State holds the calls; forgetFinished() never drops a pending
// one.
std::vector<FakeCall*> FakeConsoleApi::pending() const
{
    std::vector<FakeCall*> result;
    for (const auto& call : m_state->calls) {
        if (call->isPending())
            result.push_back(call.get());
    }
    return result;
}

// Searches oldest first, so two pending listChannels calls are answered in the order they were
// made; it throws after recording the failure so the test stops instead of using a bad reference.
FakeCall& FakeConsoleApi::next(const QString& operation)
{
    for (const auto& call : m_state->calls) {
        if (call->isPending() && call->operation() == operation)
            return *call;
    }
    ADD_FAILURE() << "no pending " << operation.toStdString() << " call; calls so far: "
                  << operations().join(", ").toStdString();
    throw std::runtime_error("no such pending call");
}

FakeCall& FakeConsoleApi::last(const QString& operation)
{
    // Walks backwards to find the newest call, finished calls included.
    for (auto it = m_state->calls.rbegin(); it != m_state->calls.rend(); ++it) {
        if ((*it)->operation() == operation)
            return **it;
    }
    ADD_FAILURE() << "no " << operation.toStdString() << " call; calls so far: "
                  << operations().join(", ").toStdString();
    throw std::runtime_error("no such call");
}

int FakeConsoleApi::count(const QString& operation) const
{
    // Counts finished calls too, until forgetFinished() drops them.
    return int(std::count_if(m_state->calls.begin(), m_state->calls.end(),
                             [&](const auto& call) { return call->operation() == operation; }));
}

void FakeConsoleApi::forgetFinished()
{
    // Only pending calls remain; references that next() or last() returned for dropped calls stop
    // being valid.
    std::erase_if(m_state->calls, [](const auto& call) { return !call->isPending(); });
}

std::shared_ptr<FakeCall> FakeConsoleApi::start(QString operation,
                                                std::unique_ptr<google::protobuf::Message> request,
                                                const google::protobuf::Descriptor* replyType,
                                                QByteArray payload)
{
    auto call = std::make_shared<FakeCall>();
    call->m_operation = std::move(operation);
    call->m_request = std::move(request);
    call->m_payload = std::move(payload);
    // The token is taken when the call is made; a later setToken() leaves the recorded value
    // unchanged.
    call->m_token = m_state->token;
    call->m_replyType = replyType;
    // login gets no expiry hook, so its UNAUTHENTICATED failure never runs onExpired.
    if (call->m_operation != QLatin1String("login")) {
        // The token and onExpired are read when the call fails, not when it is made: after
        // setToken("t"), fail(UNAUTHENTICATED) runs onExpired before the caller resumes; with an
        // empty token it does not.
        call->m_beforeFailure = [state = m_state.get()](const ApiError& error) {
            if (error.code() == grpc::StatusCode::UNAUTHENTICATED && !state->token.isEmpty() && state->onExpired)
                state->onExpired();
        };
    }
    call->m_beforeSuccess = [state = m_state.get()] {
        // The listener is copied before it is called, so one that replaces itself through
        // setOnCallSucceeded does not destroy the function that is running.
        if (auto listener = state->onCallSucceeded)
            listener();
    };
    // Once the owning fake is being destroyed, the call is not recorded and fails at once;
    // roundTrip's awaiter then finds it done.
    if (m_state->destroying) {
        call->m_beforeFailure = nullptr;
        call->fail(grpc::StatusCode::CANCELLED);
        return call;
    }
    // Recorded before the responder runs, so next() and calls() already see it from inside the
    // responder.
    m_state->calls.push_back(call);
    if (m_state->closed)
        call->fail(grpc::StatusCode::CANCELLED);
    else if (m_state->responder)
        m_state->responder(*call);
    return call;
}

template <class Reply, class Request>
QCoro::Task<Reply> FakeConsoleApi::roundTrip(QString operation, Request request, QByteArray payload)
{
    std::shared_ptr<FakeCall> call = start(std::move(operation), std::make_unique<Request>(std::move(request)),
                                           Reply::descriptor(), std::move(payload));
    // A named awaiter: GCC 12 destroys an aggregate temporary in a co_await
    // expression twice. Nothing below touches the fake: it may be gone by the
    // time the call ends.
    FakeCallAwaiter awaiter{std::move(call)};
    // Throws the call's ApiError when it failed.
    std::unique_ptr<google::protobuf::Message> reply = co_await awaiter;
    // The cast holds because complete() accepts only a reply whose descriptor equals
    // Reply::descriptor(); the message is then moved out.
    co_return std::move(*static_cast<Reply*>(reply.get()));
}

// --- ConsoleApi --------------------------------------------------------------

QCoro::Task<cv1::ListChannelsResponse> FakeConsoleApi::listChannels(cv1::ListChannelsRequest request)
{
    return roundTrip<cv1::ListChannelsResponse>("listChannels", std::move(request));
}

QCoro::Task<cv1::Channel> FakeConsoleApi::getChannel(QString id)
{
    cv1::GetChannelRequest request;
    request.set_id(utf8(id));
    return roundTrip<cv1::Channel>("getChannel", std::move(request));
}

QCoro::Task<cv1::Channel> FakeConsoleApi::updateChannelProfile(QString id, qint64 expectedVersion,
                                                               cv1::ChannelProfile profile)
{
    cv1::UpdateChannelProfileRequest request;
    request.set_id(utf8(id));
    request.set_expected_version(expectedVersion);
    *request.mutable_profile() = std::move(profile);
    return roundTrip<cv1::Channel>("updateChannelProfile", std::move(request));
}

QCoro::Task<std::vector<cv1::Bundle>> FakeConsoleApi::listBundles()
{
    // The interface returns the bundles themselves, so the reply is unwrapped into a vector.
    auto reply = co_await roundTrip<cv1::ListBundlesResponse>("listBundles", cv1::ListBundlesRequest());
    co_return vectorFrom(reply.mutable_bundles());
}

QCoro::Task<cv1::Bundle> FakeConsoleApi::createBundle(cv1::Bundle bundle)
{
    cv1::CreateBundleRequest request;
    *request.mutable_bundle() = std::move(bundle);
    return roundTrip<cv1::Bundle>("createBundle", std::move(request));
}

QCoro::Task<cv1::Bundle> FakeConsoleApi::updateBundle(cv1::Bundle bundle, qint64 expectedVersion)
{
    cv1::UpdateBundleRequest request;
    *request.mutable_bundle() = std::move(bundle);
    request.set_expected_version(expectedVersion);
    return roundTrip<cv1::Bundle>("updateBundle", std::move(request));
}

QCoro::Task<> FakeConsoleApi::deleteBundle(QString id, qint64 expectedVersion)
{
    cv1::DeleteBundleRequest request;
    request.set_id(utf8(id));
    request.set_expected_version(expectedVersion);
    // Only the outcome matters here: the reply's content is dropped and a failure propagates.
    co_await roundTrip<cv1::DeleteBundleResponse>("deleteBundle", std::move(request));
}

QCoro::Task<cv1::Channel> FakeConsoleApi::assignChannel(QString channelId, QString bundleId, qint32 lcn,
                                                        qint64 expectedVersion)
{
    cv1::AssignChannelRequest request;
    request.set_channel_id(utf8(channelId));
    request.set_bundle_id(utf8(bundleId));
    request.set_lcn(lcn);
    request.set_expected_version(expectedVersion);
    return roundTrip<cv1::Channel>("assignChannel", std::move(request));
}

QCoro::Task<std::vector<cv1::Channel>> FakeConsoleApi::renumberBundle(
    QString bundleId, std::vector<cv1::LcnAssignment> assignments)
{
    cv1::RenumberBundleRequest request;
    request.set_bundle_id(utf8(bundleId));
    // Assignments are moved into the request in the given order.
    for (cv1::LcnAssignment& assignment : assignments)
        *request.add_assignments() = std::move(assignment);
    auto reply = co_await roundTrip<cv1::RenumberBundleResponse>("renumberBundle", std::move(request));
    co_return vectorFrom(reply.mutable_channels());
}

QCoro::Task<cv1::MoveBundleRangeResponse> FakeConsoleApi::moveBundleRange(cv1::MoveBundleRangeRequest request)
{
    return roundTrip<cv1::MoveBundleRangeResponse>("moveBundleRange", std::move(request));
}

QCoro::Task<std::vector<cv1::PackageTemplate>> FakeConsoleApi::listPackages()
{
    auto reply = co_await roundTrip<cv1::ListPackagesResponse>("listPackages", cv1::ListPackagesRequest());
    co_return vectorFrom(reply.mutable_packages());
}

QCoro::Task<cv1::PackageTemplate> FakeConsoleApi::createPackage(cv1::PackageTemplate package)
{
    cv1::CreatePackageRequest request;
    *request.mutable_package() = std::move(package);
    return roundTrip<cv1::PackageTemplate>("createPackage", std::move(request));
}

QCoro::Task<cv1::PackageTemplate> FakeConsoleApi::updatePackage(cv1::PackageTemplate package,
                                                                qint64 expectedVersion)
{
    cv1::UpdatePackageRequest request;
    *request.mutable_package() = std::move(package);
    request.set_expected_version(expectedVersion);
    return roundTrip<cv1::PackageTemplate>("updatePackage", std::move(request));
}

QCoro::Task<> FakeConsoleApi::deletePackage(QString id, qint64 expectedVersion)
{
    cv1::DeletePackageRequest request;
    request.set_id(utf8(id));
    request.set_expected_version(expectedVersion);
    co_await roundTrip<cv1::DeletePackageResponse>("deletePackage", std::move(request));
}

QCoro::Task<cv1::GetPackageUsageResponse> FakeConsoleApi::getPackageUsage()
{
    return roundTrip<cv1::GetPackageUsageResponse>("getPackageUsage", cv1::GetPackageUsageRequest());
}

QCoro::Task<cv1::UploadLogoResponse> FakeConsoleApi::uploadLogo(cv1::UploadLogoHeader header, QByteArray bytes)
{
    // Recorded as the stream's first message; the bytes are the payload.
    cv1::UploadLogoRequest request;
    *request.mutable_header() = std::move(header);
    return roundTrip<cv1::UploadLogoResponse>("uploadLogo", std::move(request), std::move(bytes));
}

QCoro::Task<cv1::ValidateResponse> FakeConsoleApi::validate()
{
    return roundTrip<cv1::ValidateResponse>("validate", cv1::ValidateRequest());
}

QCoro::Task<cv1::DiffResponse> FakeConsoleApi::diff()
{
    return roundTrip<cv1::DiffResponse>("diff", cv1::DiffRequest());
}

QCoro::Task<cv1::ExportResponse> FakeConsoleApi::export_(QString note, QStringList acknowledged,
                                                         QString expectedDiffHash)
{
    cv1::ExportRequest request;
    request.set_note(utf8(note));
    *request.mutable_acknowledged_warning_ids() = utf8List(acknowledged);
    request.set_expected_diff_hash(utf8(expectedDiffHash));
    return roundTrip<cv1::ExportResponse>("export", std::move(request));
}

QCoro::Task<std::vector<cv1::Export>> FakeConsoleApi::listExports()
{
    auto reply = co_await roundTrip<cv1::ListExportsResponse>("listExports", cv1::ListExportsRequest());
    co_return vectorFrom(reply.mutable_exports());
}

QCoro::Task<cv1::PendingExport> FakeConsoleApi::requestExport(QString expectedDiffHash,
                                                              QStringList acknowledged, QString note)
{
    cv1::RequestExportRequest request;
    request.set_expected_diff_hash(utf8(expectedDiffHash));
    *request.mutable_acknowledged_warning_ids() = utf8List(acknowledged);
    request.set_note(utf8(note));
    return roundTrip<cv1::PendingExport>("requestExport", std::move(request));
}

QCoro::Task<std::vector<cv1::PendingExport>> FakeConsoleApi::listExportRequests()
{
    auto reply = co_await roundTrip<cv1::ListExportRequestsResponse>("listExportRequests",
                                                                     cv1::ListExportRequestsRequest());
    co_return vectorFrom(reply.mutable_requests());
}

QCoro::Task<cv1::ExportResponse> FakeConsoleApi::approveExportRequest(QString id, QString expectedDiffHash)
{
    cv1::ApproveExportRequestRequest request;
    request.set_id(utf8(id));
    request.set_expected_diff_hash(utf8(expectedDiffHash));
    return roundTrip<cv1::ExportResponse>("approveExportRequest", std::move(request));
}

QCoro::Task<cv1::PendingExport> FakeConsoleApi::rejectExportRequest(QString id, QString reason)
{
    cv1::RejectExportRequestRequest request;
    request.set_id(utf8(id));
    request.set_reason(utf8(reason));
    return roundTrip<cv1::PendingExport>("rejectExportRequest", std::move(request));
}

QCoro::Task<cv1::PendingExport> FakeConsoleApi::cancelExportRequest(QString id)
{
    cv1::CancelExportRequestRequest request;
    request.set_id(utf8(id));
    return roundTrip<cv1::PendingExport>("cancelExportRequest", std::move(request));
}

QCoro::Task<cv1::ListAuditResponse> FakeConsoleApi::listAudit(cv1::ListAuditRequest request)
{
    return roundTrip<cv1::ListAuditResponse>("listAudit", std::move(request));
}

QCoro::Task<std::vector<cv1::User>> FakeConsoleApi::listUsers()
{
    auto reply = co_await roundTrip<cv1::ListUsersResponse>("listUsers", cv1::ListUsersRequest());
    co_return vectorFrom(reply.mutable_users());
}

QCoro::Task<cv1::CreateUserResponse> FakeConsoleApi::createUser(cv1::CreateUserRequest request)
{
    return roundTrip<cv1::CreateUserResponse>("createUser", std::move(request));
}

QCoro::Task<cv1::User> FakeConsoleApi::setRoles(QString username, std::vector<cv1::Role> roles)
{
    cv1::SetRolesRequest request;
    request.set_username(utf8(username));
    // The roles are added in the given order, duplicates included.
    for (const cv1::Role role : roles)
        request.add_roles(role);
    return roundTrip<cv1::User>("setRoles", std::move(request));
}

QCoro::Task<QString> FakeConsoleApi::resetPassword(QString username, QString password)
{
    cv1::ResetPasswordRequest request;
    request.set_username(utf8(username));
    request.set_password(utf8(password));
    auto reply = co_await roundTrip<cv1::ResetPasswordResponse>("resetPassword", std::move(request));
    // The caller receives only the generated password, converted back from UTF-8.
    co_return qs(reply.generated_password());
}

QCoro::Task<cv1::User> FakeConsoleApi::disableUser(QString username)
{
    cv1::DisableRequest request;
    request.set_username(utf8(username));
    return roundTrip<cv1::User>("disableUser", std::move(request));
}

QCoro::Task<cv1::User> FakeConsoleApi::enableUser(QString username)
{
    cv1::EnableRequest request;
    request.set_username(utf8(username));
    return roundTrip<cv1::User>("enableUser", std::move(request));
}

// --- ConsoleClient -----------------------------------------------------------

QCoro::Task<cv1::LoginResponse> FakeConsoleApi::login(QString username, QString password, QString totp)
{
    cv1::LoginRequest request;
    request.set_username(utf8(username));
    request.set_password(utf8(password));
    request.set_totp(utf8(totp));
    return roundTrip<cv1::LoginResponse>("login", std::move(request));
}

QCoro::Task<> FakeConsoleApi::logout()
{
    co_await roundTrip<cv1::LogoutResponse>("logout", cv1::LogoutRequest());
}

QCoro::Task<cv1::User> FakeConsoleApi::whoAmI()
{
    auto reply = co_await roundTrip<cv1::WhoAmIResponse>("whoAmI", cv1::WhoAmIRequest());
    // The caller receives the user from inside the reply.
    co_return std::move(*reply.mutable_user());
}

QCoro::Task<> FakeConsoleApi::changePassword(QString oldPassword, QString newPassword)
{
    cv1::ChangePasswordRequest request;
    request.set_old_password(utf8(oldPassword));
    request.set_new_password(utf8(newPassword));
    co_await roundTrip<cv1::ChangePasswordResponse>("changePassword", std::move(request));
}

QCoro::Task<QByteArray> FakeConsoleApi::getAsset(QString assetId)
{
    cv1::GetAssetRequest request;
    request.set_asset_id(utf8(assetId));
    auto reply = co_await roundTrip<cv1::GetAssetResponse>("getAsset", std::move(request));
    // The chunk is taken as the whole asset; the fake does no chunk assembly.
    co_return QByteArray::fromStdString(reply.chunk());
}

std::unique_ptr<WatchSubscription> FakeConsoleApi::watch(WatchHandlers handlers)
{
    auto watch = std::make_shared<FakeWatch>();
    watch->m_handlers = std::move(handlers);
    watch->m_token = m_state->token;
    m_state->watches.push_back(watch);
    // A watch opened on a closed fake is still recorded and handed a subscription, but it ends at
    // once with CANCELLED and the status name as its message.
    if (m_state->closed)
        watch->finish(ApiError(grpc::StatusCode::CANCELLED, ApiError::statusName(grpc::StatusCode::CANCELLED)));
    else if (m_state->watchResponder)
        m_state->watchResponder(*watch);
    return std::make_unique<FakeWatchSubscription>(watch);
}

QCoro::Task<> FakeConsoleApi::close()
{
    // close is recorded as a call too, expecting an Empty reply.
    auto call = start("close", std::make_unique<google::protobuf::Empty>(),
                      google::protobuf::Empty::descriptor());
    // Answered here unless the responder, a closed fake or teardown already completed it; a second
    // close() therefore records a failed close call yet still returns without error, since nothing
    // awaits it.
    if (call->isPending())
        call->reply();
    // Set after the close call itself, so it is only calls made later that fail with CANCELLED.
    m_state->closed = true;
    co_return;
}

// --- FakeClientFactory -------------------------------------------------------

std::function<std::unique_ptr<ConsoleClient>(const Endpoint&, std::function<void()>)> FakeClientFactory::factory()
{
    // Each invocation makes a fresh fake with its own State, wires the caller's onExpired into it
    // and lets onCreate configure it before anything is recorded.
    return [this](const Endpoint& endpoint, std::function<void()> onExpired) -> std::unique_ptr<ConsoleClient> {
        auto fake = std::make_shared<FakeConsoleApi>();
        fake->setOnExpired(std::move(onExpired));
        if (onCreate)
            onCreate(*fake);
        // The factory keeps the owning fake, so pending calls are failed only when the factory
        // lets it go, not when the caller deletes its client.
        m_made.push_back(fake);
        m_endpoints.push_back(endpoint);
        // The caller gets a share: deleting it fails nothing.
        return fake->share();
    };
}

FakeConsoleApi& FakeClientFactory::last() const
{
    // Records the failure and then throws, so the test stops rather than dereferencing an empty
    // list.
    if (m_made.empty()) {
        ADD_FAILURE() << "no console client was made";
        throw std::runtime_error("no console client");
    }
    return *m_made.back();
}

} // namespace quillane::test
