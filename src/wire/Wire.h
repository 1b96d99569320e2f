#pragma once
// The generated messages of both wire schemas, which are also the data model
// of the console, plus the few helpers every module needs around them.
//
// Companion headers: wire/OpenEnums.h (reading open enumerations),
// wire/Timestamps.h (google.protobuf.Timestamp), wire/Decoding.h (decoding
// bytes from a peer). gRPC stubs: velmora/console/v1/services.grpc.pb.h and
// velmora/identity/v1/identity.grpc.pb.h.

#include "velmora/console/v1/admin.pb.h"
#include "velmora/console/v1/catalog.pb.h"
#include "velmora/console/v1/enums.pb.h"
#include "velmora/console/v1/publish.pb.h"
#include "velmora/console/v1/services.pb.h"
#include "velmora/console/v1/session.pb.h"
#include "velmora/console/v1/watch.pb.h"
#include "velmora/identity/v1/identity.pb.h"

#include <google/protobuf/message.h>
#include <google/protobuf/timestamp.pb.h>

#include "wire/Text.h"

#include <QString>

#include <string>

namespace cv1 = velmora::console::v1;
namespace iv1 = velmora::identity::v1;

namespace quillane {

// Whether `message` keeps an unknown field under `number` (content that a
// newer peer sent and this build does not know; it is written back on encode).
bool hasUnknownField(const google::protobuf::Message& message, int number);

// Replaces libprotobuf's stderr logging with nothing: the console logs
// nothing, and a peer's malformed message would otherwise be echoed to
// stderr (including field content). Runs once when the application library
// loads; calling it again is harmless.
void silenceProtobufLogging();

} // namespace quillane
