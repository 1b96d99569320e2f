#pragma once
// Decoding what a peer sent.
//
// Rule for the API layer: a message that fails to parse fails as a whole. The
// call (or the stream) that received it reports a failure; it is never taken
// as an empty or partly filled message. Malformed bytes include a truncated
// encoding, a bad length or tag, and invalid UTF-8 in a string field. A
// missing reply is a failure too, not an empty message.
//
// gRPC's callback API can complete a unary call with status OK and a reply
// that did not parse, so the API layer decodes the raw reply itself (or
// checks the parse) with these functions rather than trusting the status.

#include <google/protobuf/message.h>

#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace quillane {

template <class M>
std::optional<M> decodeMessage(std::string_view bytes)
{
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    M message;
    if (!message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())))
        return std::nullopt;
    return message;
}

// Replaces `target` with the decoded message; on failure leaves it as it was.
template <class M>
bool decodeInto(M& target, std::string_view bytes)
{
    std::optional<M> decoded = decodeMessage<M>(bytes);
    if (!decoded)
        return false;
    target = std::move(*decoded);
    return true;
}

} // namespace quillane
