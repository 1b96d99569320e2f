/*
 * Reads update signals from gRPC reply metadata and makes channels that report them.
 * ServerSignals::fromMetadata turns the two build headers and a FAILED_PRECONDITION status into
 * values, parsing integers strictly and percent-decoding the message. For each call on a channel
 * from create, SignalInterceptorFactory makes a SignalInterceptor only while a receiver is
 * installed. That interceptor stamps the application header on the request, reads headers and the
 * final status, and handOff queues any signals onto the main thread.
 */
#include "update/UpdateChannel.h"

#include "core/AppIdentity.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/support/interceptor.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringDecoder>

#include <limits>

namespace quillane {

namespace {

const char* const latestKey = "x-velmora-app-latest";
const char* const minimumKey = "x-velmora-app-minimum";
const QString refusalPrefix = QStringLiteral("app-update-required:");

// Returns null when the key is absent; otherwise the pointer refers into `metadata` and stays
// valid only as long as that map does.
const std::string* firstValue(const SignalMetadata& metadata, const char* key)
{
    auto it = metadata.find(key);
    return it == metadata.end() ? nullptr : &it->second;
}

// A decimal integer with an optional sign and nothing else.
std::optional<qint64> parseInteger(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    const bool negative = text[0] == u'-';
    if (text[0] == u'+' || text[0] == u'-')
        ++i;
    if (i == text.size())
        return std::nullopt;
    quint64 value = 0;
    // A negative number may reach one more than qint64's maximum, so -9223372036854775808 parses
    // while +9223372036854775808 does not.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c - u'0';
        // Checked before multiplying, so value * 10 + digit never exceeds limit: after
        // 922337203685477580, a final 7 gives qint64's maximum and a final 8 is refused.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // For the largest negative, 0 - value wraps to the bit pattern of qint64's minimum.
    return negative ? qint64(0 - value) : qint64(value);
}

std::optional<qint64> latestBuildOf(const QString& value)
{
    const QString text = value.trimmed();
    const qsizetype plus = text.lastIndexOf(u'+');
    // The build follows the last plus sign, and something must come before it: "2.3.1+418" gives
    // 418, while "+418" and "418" give none.
    if (plus < 1)
        return std::nullopt;
    return parseInteger(text.mid(plus + 1));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decoding of a URI component: "+" stays "+"; a broken percent
// sequence or bytes that are not UTF-8 fail the whole decoding.
std::optional<QString> percentDecode(const std::string& raw)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(raw.size()));
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            bytes.append(raw[i]);
            continue;
        }
        // A percent sign needs two characters after it, so "%4" at the end fails the whole
        // decoding.
        if (i + 2 >= raw.size())
            return std::nullopt;
        const int high = hexValue(raw[i + 1]);
        const int low = hexValue(raw[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // The decoder is stateless, so each call starts fresh, and hasError reports any invalid UTF-8
    // in the decoded bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString withoutLeadingSpace(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return text.mid(i);
}

// --- the interceptor -------------------------------------------------------

// Hands a non-empty set of signals to `receiver` on the main thread, unless
// another receiver (or none) has been installed by then.
void handOff(ServerSignalsReceiver* receiver, const ServerSignals& found)
{
    QCoreApplication* app = QCoreApplication::instance();
    // An empty set is never queued, and without an application object there is no main thread to
    // queue onto.
    if (!found.any() || !app)
        return;
    QMetaObject::invokeMethod(
        app,
        [receiver, found] {
            // The check runs on the main thread when the queued call executes, so a receiver
            // removed or replaced in the meantime is not called.
            if (ServerSignalsReceiver::installed() == receiver)
                receiver->noteSignals(found);
        },
        Qt::QueuedConnection);
}

SignalMetadata toSignalMetadata(const std::multimap<grpc::string_ref, grpc::string_ref>* map)
{
    SignalMetadata result;
    if (!map)
        return result;
    for (const auto& [key, value] : *map) {
        const std::string k(key.data(), key.size());
        // Only the two build headers are copied; everything else in the map is dropped.
        if (k == latestKey || k == minimumKey)
            result.emplace(k, std::string(value.data(), value.size()));
    }
    return result;
}

class SignalInterceptor final : public grpc::experimental::Interceptor {
public:
    explicit SignalInterceptor(ServerSignalsReceiver* receiver) : m_receiver(receiver) {}

    void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override
    {
        using Point = grpc::experimental::InterceptionHookPoints;
        if (methods->QueryInterceptionHookPoint(Point::PRE_SEND_INITIAL_METADATA)) {
            auto* metadata = methods->GetSendInitialMetadata();
            // The metadata is a multimap, so the old value is erased first and the request then
            // carries exactly one application header.
            metadata->erase(UpdateChannel::appHeader);
            metadata->emplace(UpdateChannel::appHeader, AppIdentity::headerValue().toStdString());
        }
        if (methods->QueryInterceptionHookPoint(Point::POST_RECV_INITIAL_METADATA))
            handOff(m_receiver, ServerSignals::fromMetadata(toSignalMetadata(methods->GetRecvInitialMetadata())));
        if (methods->QueryInterceptionHookPoint(Point::POST_RECV_STATUS)) {
            // The library has already taken "grpc-status" and "grpc-message"
            // out of the trailers and decoded the message into the status.
            ServerSignals found =
                ServerSignals::fromMetadata(toSignalMetadata(methods->GetRecvTrailingMetadata()));
            if (const grpc::Status* status = methods->GetRecvStatus())
                found.refusal = ServerSignals::refusalOf(int(status->error_code()),
                                                           QString::fromStdString(status->error_message()));
            handOff(m_receiver, found);
        }
        // Proceed is needed at every hook point for the call to continue past this interceptor.
        methods->Proceed();
    }

private:
    ServerSignalsReceiver* m_receiver;
};

class SignalInterceptorFactory final : public grpc::experimental::ClientInterceptorFactoryInterface {
public:
    grpc::experimental::Interceptor* CreateClientInterceptor(grpc::experimental::ClientRpcInfo*) override
    {
        // Looked up per call, so that channels made before the receiver was
        // installed start to report as soon as there is one.
        ServerSignalsReceiver* receiver = ServerSignalsReceiver::installed();
        // A null interceptor leaves the call without this interceptor, so it neither adds the
        // header nor reads signals.
        return receiver ? new SignalInterceptor(receiver) : nullptr;
    }
};

} // namespace

// --- ServerSignals ------------------------------------------------------------

ServerSignals ServerSignals::fromMetadata(const SignalMetadata& metadata)
{
    ServerSignals found;
    if (const std::string* latest = firstValue(metadata, latestKey))
        found.latestBuild = latestBuildOf(QString::fromStdString(*latest));
    if (const std::string* minimum = firstValue(metadata, minimumKey))
        found.minimumBuild = parseInteger(QString::fromStdString(*minimum).trimmed());
    const std::string* status = firstValue(metadata, "grpc-status");
    // grpc-status arrives as decimal text, so it is compared with the code's number written out, 9
    // for FAILED_PRECONDITION.
    if (status && *status == std::to_string(grpc::StatusCode::FAILED_PRECONDITION)) {
        const std::string* message = firstValue(metadata, "grpc-message");
        const std::string raw = message ? *message : std::string();
        // A message that fails to decode is used raw rather than dropping the refusal.
        const QString decoded = percentDecode(raw).value_or(QString::fromStdString(raw));
        found.refusal = refusalOf(grpc::StatusCode::FAILED_PRECONDITION, decoded);
    }
    return found;
}

std::optional<QString> ServerSignals::refusalOf(int statusCode, const QString& message)
{
    if (statusCode != grpc::StatusCode::FAILED_PRECONDITION)
        return std::nullopt;
    const QString text = withoutLeadingSpace(message);
    if (!text.startsWith(refusalPrefix))
        return std::nullopt;
    // The remainder is trimmed and may be empty: " app-update-required: 4.0 " gives "4.0", and
    // "app-update-required:" gives an empty but present refusal.
    return text.mid(refusalPrefix.size()).trimmed();
}

// --- UpdateChannel ----------------------------------------------------------

std::string UpdateChannel::target(const std::string& host, int port)
{
    // Any colon marks an IPv6 literal, which needs brackets before the port: "::1" with 443 gives
    // "[::1]:443", and "localhost" with 443 gives "localhost:443".
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface> UpdateChannel::interceptorFactory()
{
    return std::make_unique<SignalInterceptorFactory>();
}

std::shared_ptr<grpc::Channel> UpdateChannel::create(const std::string& host, int port,
                                                     const std::shared_ptr<grpc::ChannelCredentials>& credentials,
                                                     const grpc::ChannelArguments& arguments)
{
    std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> interceptors;
    interceptors.push_back(interceptorFactory());
    return grpc::experimental::CreateCustomChannelWithInterceptors(target(host, port), credentials, arguments,
                                                                   std::move(interceptors));
}

} // namespace quillane
