#include "wire/Wire.h"

#include <grpc/support/log.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/unknown_field_set.h>

#include <QStringDecoder>

#include <algorithm>

namespace quillane {

QString qs(std::string_view utf8Text)
{
    // Ids and most names are plain ASCII, where UTF-8 and Latin-1 agree and
    // no mark can appear; tables convert thousands of them per refresh.
    const bool ascii = std::all_of(utf8Text.begin(), utf8Text.end(),
                                   [](char c) { return (unsigned char)c < 0x80; });
    if (ascii)
        return QString::fromLatin1(QByteArrayView(utf8Text.data(), qsizetype(utf8Text.size())));
    // Stateless: every call starts afresh; ConvertInitialBom: a leading
    // U+FEFF is kept as a character instead of being taken for a mark.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8Text.data(), qsizetype(utf8Text.size())));
}

bool hasUnknownField(const google::protobuf::Message& message, int number)
{
    const auto& unknown = message.GetReflection()->GetUnknownFields(message);
    for (int i = 0; i < unknown.field_count(); ++i) {
        if (unknown.field(i).number() == number)
            return true;
    }
    return false;
}

namespace {

void discardLog(google::protobuf::LogLevel, const char*, int, const std::string&)
{
}

} // namespace

void silenceProtobufLogging()
{
    google::protobuf::SetLogHandler(&discardLog);
    // gRPC keeps a logger of its own.
    gpr_set_log_function([](gpr_log_func_args*) {});
}

namespace {

// Static initialiser of the application library, so that the silence holds
// in the application and in every test program before any message is parsed.
[[maybe_unused]] const bool protobufLoggingSilenced = (silenceProtobufLogging(), true);

} // namespace

} // namespace quillane
