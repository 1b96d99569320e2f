/*
 * Serves scripted gRPC calls through the callback generic API. Each call gets a ScriptReactor that
 * records the method, authority, peer, metadata and every request. When the client stops sending,
 * the reactor asks Impl::answer for the handler's ScriptedReply. It then sends the headers and the
 * scripted messages one write at a time. Finally it either finishes with the status and trailers,
 * or attaches itself to a ServerStream as its Sink, so that the test's pushes drive further writes
 * through pump(). Impl's mutex guards the handlers and the recorded calls; each stream guards its
 * state with its own mutex.
 */
#include "support/TestGrpcServer.h"

#include "support/Wait.h"

#include <grpcpp/alarm.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/support/byte_buffer.h>

#include <atomic>

namespace quillane::test {

namespace {

std::string bytesOf(const grpc::ByteBuffer& buffer)
{
    std::vector<grpc::Slice> slices;
    (void)buffer.Dump(&slices);
    std::string result;
    for (const grpc::Slice& slice : slices)
        result.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
    return result;
}

grpc::ByteBuffer bufferOf(const std::string& bytes)
{
    grpc::Slice slice(bytes.data(), bytes.size());
    return grpc::ByteBuffer(&slice, 1);
}

std::string text(grpc::string_ref ref)
{
    return std::string(ref.data(), ref.size());
}

} // namespace

// --- ScriptedReply ------------------------------------------------------------------

ScriptedReply ScriptedReply::with(const google::protobuf::MessageLite& message)
{
    return withRaw(message.SerializeAsString());
}

ScriptedReply ScriptedReply::withMessages(const std::vector<const google::protobuf::MessageLite*>& messages)
{
    ScriptedReply reply;
    for (const auto* message : messages)
        reply.messages.push_back(message->SerializeAsString());
    return reply;
}

ScriptedReply ScriptedReply::withRaw(std::string bytes)
{
    ScriptedReply reply;
    reply.messages.push_back(std::move(bytes));
    return reply;
}

ScriptedReply ScriptedReply::failing(grpc::StatusCode code, std::string message)
{
    ScriptedReply reply;
    reply.status = grpc::Status(code, std::move(message));
    return reply;
}

ScriptedReply ScriptedReply::streaming(std::shared_ptr<ServerStream> stream)
{
    ScriptedReply reply;
    reply.stream = std::move(stream);
    return reply;
}

ScriptedReply& ScriptedReply::header(std::string key, std::string value)
{
    // headers is a multimap, so repeating a key adds another value rather than replacing the
    // first.
    headers.emplace(std::move(key), std::move(value));
    return *this;
}

ScriptedReply& ScriptedReply::trailer(std::string key, std::string value)
{
    trailers.emplace(std::move(key), std::move(value));
    return *this;
}

ScriptedReply& ScriptedReply::after(std::chrono::milliseconds wait)
{
    // Replaces any earlier delay; the reactor waits this long after the requests end before
    // sending headers or messages.
    delay = wait;
    return *this;
}

// --- RecordedCall -------------------------------------------------------------------

std::optional<std::string> RecordedCall::value(const std::string& key) const
{
    auto it = metadata.find(key);
    if (it == metadata.end())
        return std::nullopt;
    return it->second;
}

int RecordedCall::count(const std::string& key) const
{
    return int(metadata.count(key));
}

// --- ServerStream -------------------------------------------------------------------

void ServerStream::push(const google::protobuf::MessageLite& message)
{
    pushRaw(message.SerializeAsString());
}

void ServerStream::pushRaw(std::string bytes)
{
    // If no sink is attached yet or a write is in flight, pump leaves the message queued until
    // attach() or writeDone() pumps again.
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(bytes));
    pump();
}

void ServerStream::finish(grpc::Status status)
{
    std::lock_guard lock(m_mutex);
    // Only the first end status counts, whether it comes from the test, a failed write or a
    // cancel.
    if (!m_finish)
        m_finish = std::move(status);
    pump();
}

bool ServerStream::waitUntilOpen(int timeoutMs) const
{
    return waitUntil(
        [this] {
            std::lock_guard lock(m_mutex);
            return m_opened;
        },
        timeoutMs);
}

bool ServerStream::waitUntilCancelled(int timeoutMs) const
{
    return waitUntil([this] { return cancelled(); }, timeoutMs);
}

bool ServerStream::cancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void ServerStream::attach(Sink* sink)
{
    std::lock_guard lock(m_mutex);
    m_sink = sink;
    // m_opened stays true after detach(), so waitUntilOpen still reports that the call arrived.
    m_opened = true;
    pump();
}

void ServerStream::detach()
{
    std::lock_guard lock(m_mutex);
    m_sink = nullptr;
}

void ServerStream::writeDone(bool ok)
{
    std::lock_guard lock(m_mutex);
    m_writing = false;
    // A failed write records CANCELLED unless a status is already set; pump then ends the call
    // after anything still queued.
    if (!ok && !m_finish)
        m_finish = grpc::Status::CANCELLED;
    pump();
}

void ServerStream::clientCancelled()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (!m_finish)
        m_finish = grpc::Status::CANCELLED;
    pump();
}

void ServerStream::pump()
{
    if (!m_sink || m_writing || m_finishSent)
        return;
    // At most one write is in flight, and queued messages go before the end. So pushRaw a, pushRaw
    // b, finish(OK) writes a, then b, then ends with OK, even if finish came before either write
    // completed.
    if (!m_queue.empty()) {
        m_writing = true;
        std::string next = std::move(m_queue.front());
        m_queue.pop_front();
        m_sink->write(next);
        return;
    }
    if (m_finish) {
        m_finishSent = true;
        m_sink->finish(*m_finish);
    }
}

// --- the server ----------------------------------------------------------------------

struct TestGrpcServer::Impl : grpc::CallbackGenericService {
    QString tlsName;
    int port = 0;
    std::unique_ptr<grpc::Server> server;
    mutable std::mutex mutex;
    std::map<std::string, TestGrpcServer::Handler> handlers;
    std::vector<RecordedCall> calls;

    grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* context) override;

    // The call is recorded and the handler looked up under the mutex, but the handler runs outside
    // it, so a handler may call handle() or calls() without deadlocking.
    ScriptedReply answer(const RecordedCall& call)
    {
        TestGrpcServer::Handler handler;
        {
            std::lock_guard lock(mutex);
            calls.push_back(call);
            auto it = handlers.find(call.method);
            if (it != handlers.end())
                handler = it->second;
        }
        if (!handler)
            return ScriptedReply::failing(grpc::StatusCode::UNIMPLEMENTED, "No handler for " + call.method);
        return handler(call);
    }
};

namespace {

// One call: reads every request, asks the script, then answers.
class ScriptReactor final : public grpc::ServerGenericBidiReactor, public ServerStream::Sink {
public:
    ScriptReactor(TestGrpcServer::Impl* server, grpc::GenericCallbackServerContext* context)
        : m_server(server), m_context(context)
    {
        m_call.method = context->method();
        m_call.authority = text(context->ExperimentalGetAuthority());
        m_call.peer = context->peer();
        for (const auto& [key, value] : context->client_metadata())
            m_call.metadata.emplace(text(key), text(value));
        // OnReadDone chains each next read until the client half-closes.
        StartRead(&m_incoming);
    }

    void OnReadDone(bool ok) override
    {
        if (ok) {
            m_call.requests.push_back(bytesOf(m_incoming));
            m_incoming.Clear();
            StartRead(&m_incoming);
            return;
        }
        ScriptedReply reply = m_server->answer(m_call);
        bool wait = false;
        {
            std::lock_guard lock(m_guard);
            m_reply = std::move(reply);
            // m_guard orders this against OnCancel; a call already cancelled skips the delay and
            // answers at once.
            wait = m_reply.delay.count() > 0 && !m_cancelled;
        }
        if (wait)
            m_alarm.Set(std::chrono::system_clock::now() + m_reply.delay, [this](bool) { respond(); });
        else
            respond();
    }

    void OnWriteDone(bool ok) override
    {
        // A write begun through the Sink belongs to the stream, which is told and pumps its next
        // message; any other write was a scripted message.
        if (std::exchange(m_streamWriting, false)) {
            m_reply.stream->writeDone(ok);
            return;
        }
        // A failed scripted write ends the call with CANCELLED and skips the remaining messages.
        if (!ok) {
            finish(grpc::Status::CANCELLED);
            return;
        }
        writeScripted();
    }

    void OnCancel() override
    {
        std::shared_ptr<ServerStream> stream;
        {
            std::lock_guard lock(m_guard);
            m_cancelled = true;
            stream = m_attached;
        }
        // A delayed answer goes out now (and fails), so the call can end.
        m_alarm.Cancel();
        if (stream)
            stream->clientCancelled();
    }

    void OnDone() override
    {
        // Detaching before delete this keeps the stream, which the test may still hold, from
        // writing through a destroyed reactor.
        if (m_reply.stream)
            m_reply.stream->detach();
        delete this;
    }

    // ServerStream::Sink
    void write(const std::string& bytes) override
    {
        m_streamWriting = true;
        send(bytes);
    }

    void finish(const grpc::Status& status) override
    {
        // Trailers are added just before Finish, which sends them with the status; for a stream
        // this happens when the test or a cancel ends it.
        for (const auto& [key, value] : m_reply.trailers)
            m_context->AddTrailingMetadata(key, value);
        Finish(status);
    }

private:
    void send(const std::string& bytes)
    {
        m_outgoing = bufferOf(bytes);
        StartWrite(&m_outgoing);
    }

    void respond()
    {
        for (const auto& [key, value] : m_reply.headers)
            m_context->AddInitialMetadata(key, value);
        if (!m_reply.headers.empty())
            StartSendInitialMetadata();
        writeScripted();
    }

    void writeScripted()
    {
        // Sends one message per call; OnWriteDone comes back here for the next. So two messages
        // and no stream give two writes, then the finish with the status.
        if (m_next < m_reply.messages.size()) {
            send(m_reply.messages[m_next++]);
            return;
        }
        if (!m_reply.stream) {
            finish(m_reply.status);
            return;
        }
        bool cancelled = false;
        {
            std::lock_guard lock(m_guard);
            // OnCancel reads m_attached. Setting it and reading m_cancelled under the same lock
            // means a cancel that came before the attach is passed on by hand below.
            m_attached = m_reply.stream;
            cancelled = m_cancelled;
        }
        m_reply.stream->attach(this);
        if (cancelled)
            m_reply.stream->clientCancelled();
    }

    TestGrpcServer::Impl* m_server;
    grpc::GenericCallbackServerContext* m_context;
    RecordedCall m_call;
    ScriptedReply m_reply;
    size_t m_next = 0;
    bool m_streamWriting = false;
    grpc::ByteBuffer m_incoming;
    grpc::ByteBuffer m_outgoing;
    grpc::Alarm m_alarm;
    std::mutex m_guard;
    bool m_cancelled = false;
    std::shared_ptr<ServerStream> m_attached;
};

} // namespace

grpc::ServerGenericBidiReactor* TestGrpcServer::Impl::CreateReactor(grpc::GenericCallbackServerContext* context)
{
    return new ScriptReactor(this, context);
}

TestGrpcServer::TestGrpcServer(const PemPair& certificate, QString tlsName) : m_impl(std::make_unique<Impl>())
{
    m_impl->tlsName = std::move(tlsName);
    grpc::SslServerCredentialsOptions tls;
    tls.pem_key_cert_pairs.push_back(
        {certificate.privateKeyPem.toStdString(), certificate.certificatePem.toStdString()});
    grpc::ServerBuilder builder;
    // Port 0 lets the system pick; BuildAndStart writes the chosen port into m_impl->port, which
    // stays 0 if binding failed.
    builder.AddListeningPort("127.0.0.1:0", grpc::SslServerCredentials(tls), &m_impl->port);
    builder.RegisterCallbackGenericService(m_impl.get());
    // Accepts request messages up to 64 MiB.
    builder.SetMaxReceiveMessageSize(64 * 1024 * 1024);
    m_impl->server = builder.BuildAndStart();
    if (!m_impl->server || m_impl->port == 0)
        throw std::runtime_error("the test server could not start");
}

TestGrpcServer::~TestGrpcServer()
{
    shutdown();
}

int TestGrpcServer::port() const
{
    return m_impl->port;
}

Endpoint TestGrpcServer::endpoint() const
{
    return Endpoint{QStringLiteral("127.0.0.1"), m_impl->port, m_impl->tlsName};
}

void TestGrpcServer::handle(std::string path, Handler handler)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->handlers[std::move(path)] = std::move(handler);
}

void TestGrpcServer::reply(std::string path, ScriptedReply reply)
{
    // The captured reply is copied out for every call, so each call of the path gets the same
    // script, including the same stream pointer.
    handle(std::move(path), [reply = std::move(reply)](const RecordedCall&) { return reply; });
}

std::vector<RecordedCall> TestGrpcServer::calls() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->calls;
}

std::vector<RecordedCall> TestGrpcServer::calls(const std::string& path) const
{
    std::vector<RecordedCall> result;
    // Filters a snapshot from calls(), so the mutex is not held meanwhile.
    for (RecordedCall& call : calls()) {
        if (call.method == path)
            result.push_back(std::move(call));
    }
    return result;
}

bool TestGrpcServer::waitForCalls(const std::string& path, size_t count, int timeoutMs) const
{
    // Each check takes a fresh snapshot, so calls recorded after the wait began count.
    return waitUntil([&] { return calls(path).size() >= count; }, timeoutMs);
}

void TestGrpcServer::clearCalls()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->calls.clear();
}

void TestGrpcServer::shutdown()
{
    if (!m_impl->server)
        return;
    // Calls still open after 200 ms are cancelled. Wait blocks until the server has stopped, and
    // the reset makes a later shutdown, such as the destructor's, do nothing.
    m_impl->server->Shutdown(std::chrono::system_clock::now() + std::chrono::milliseconds(200));
    m_impl->server->Wait();
    m_impl->server.reset();
}

} // namespace quillane::test
