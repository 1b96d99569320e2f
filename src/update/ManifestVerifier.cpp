/*
 * Turns the manifest text into a Manifest in a fixed order. The envelope is parsed as strict UTF-8
 * JSON and must be an object with schema 1. signedPayload then checks the key id against the
 * trusted table and the Ed25519 signature over the decoded payload bytes. Only those verified
 * bytes reach readPayload, which parses them and keeps seq and the apps object. Every failed check
 * throws ManifestException through fail(), so the first failure ends the call and nothing is
 * returned.
 */
#include "update/ManifestVerifier.h"

#include "update/Base64.h"
#include "update/Ed25519.h"
#include "update/ManifestException.h"
#include "update/ManifestFields.h"
#include "update/ManifestTexts.h"
#include "update/Utf8.h"

#include <nlohmann/json.hpp>

namespace quillane {

namespace texts = manifest_texts;
using manifest_fields::find;
using manifest_fields::integerValue;
using manifest_fields::numberEquals;

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw ManifestException(message);
}

// Parses strict UTF-8 JSON; a discarded value on any error.
nlohmann::json parseJson(QByteArrayView utf8)
{
    // Invalid UTF-8 yields the same discarded value as a parse error, so callers report both as
    // text that is not JSON.
    if (!utf8::isValid(utf8))
        return nlohmann::json::value_t::discarded;
    return nlohmann::json::parse(utf8.begin(), utf8.end(), nullptr, /*allow_exceptions=*/false);
}

bool isString(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = find(object, key);
    return value && value->is_string();
}

// Precondition: isString(object, key) held; at() throws for a missing key and get_ref for a value
// that is not a string.
const std::string& stringAt(const nlohmann::json& object, const char* key)
{
    return object.at(key).get_ref<const std::string&>();
}

// The signed payload bytes of a well-formed envelope, after the signature
// has been checked.
QByteArray signedPayload(const nlohmann::json& envelope, const TrustedKeyTable& keys)
{
    if (!isString(envelope, "key_id") || !isString(envelope, "payload") || !isString(envelope, "sig"))
        fail(texts::incomplete);
    const QString keyId = QString::fromStdString(stringAt(envelope, "key_id"));
    const auto key = keys.find(keyId);
    if (key == keys.end())
        fail(texts::unknownKey(keyId));
    // The placeholder is refused before decoding, so an unconfigured build gets its own message
    // rather than a Base64 or size failure.
    if (key->second == QLatin1String(trusted_keys::placeholder))
        fail(texts::keyNotConfigured);

    const auto publicKey = base64::decode(key->second.toStdString());
    // Each decode runs only when the one before it succeeded, so any failed decode leaves payload
    // empty and all three share the notBase64 text.
    const auto signature = publicKey ? base64::decode(stringAt(envelope, "sig")) : std::nullopt;
    const auto payload = signature ? base64::decode(stringAt(envelope, "payload")) : std::nullopt;
    if (!payload)
        fail(texts::notBase64);
    if (publicKey->size() != ed25519::publicKeySize)
        fail(texts::keyWrongSize(keyId));
    if (signature->size() != ed25519::signatureSize)
        fail(texts::signatureWrongLength);
    if (!ed25519::verify(*publicKey, *signature, *payload))
        fail(texts::signatureWrong);
    return *payload;
}

Manifest readPayload(QByteArrayView bytes)
{
    nlohmann::json payload = parseJson(bytes);
    if (payload.is_discarded())
        fail(texts::payloadNotJson);
    if (!payload.is_object())
        fail(texts::payloadNotObject);
    const nlohmann::json* schema = find(payload, "schema");
    if (!schema || !numberEquals(*schema, 1))
        fail(texts::payloadUnknownSchema);
    const nlohmann::json* seq = find(payload, "seq");
    const std::optional<qint64> seqValue = seq ? integerValue(*seq) : std::nullopt;
    const auto apps = payload.find("apps");
    // A seq that integerValue does not accept, or an apps value that is missing or not an object,
    // gives payloadIncomplete; an empty apps object passes.
    if (!seqValue || apps == payload.end() || !apps->is_object())
        fail(texts::payloadIncomplete);
    // "published_at" is informational and not kept.
    return Manifest(*seqValue, std::make_shared<const nlohmann::json>(std::move(*apps)));
}

} // namespace

ManifestVerifier::ManifestVerifier(TrustedKeyTable keys)
    : m_keys(std::move(keys))
{
}

Manifest ManifestVerifier::verify(const QString& text) const
{
    return verifyBytes(text.toUtf8());
}

Manifest ManifestVerifier::verifyBytes(QByteArrayView utf8) const
{
    const nlohmann::json envelope = parseJson(utf8);
    if (envelope.is_discarded())
        fail(texts::notJson);
    if (!envelope.is_object())
        fail(texts::notObject);
    const nlohmann::json* schema = find(envelope, "schema");
    if (!schema || !numberEquals(*schema, 1))
        fail(texts::unknownSchema);
    return readPayload(signedPayload(envelope, m_keys));
}

} // namespace quillane
