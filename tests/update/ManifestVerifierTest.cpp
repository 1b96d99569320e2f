// The signed envelope, one refusal per rung: each case breaks exactly what
// the rung checks (and sometimes later rungs too, to show that the first
// failing check decides the message).

#include "ManifestSigner.h"

#include "update/ManifestException.h"
#include "update/ManifestVerifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace quillane;
using quillane::test::ManifestSigner;
using quillane::test::samplePayload;
using quillane::test::toBase64;
using nlohmann::json;

namespace {

const ManifestSigner& signer()
{
    static const ManifestSigner instance;
    return instance;
}

QByteArray bytesOf(const json& value)
{
    return QByteArray::fromStdString(value.dump());
}

// The envelope of a correctly signed sample payload, changed by `change`.
std::string envelopeWith(const std::function<void(json&)>& change)
{
    json envelope = signer().envelope(bytesOf(samplePayload()));
    change(envelope);
    return envelope.dump();
}

// A correctly signed envelope around these payload bytes.
std::string signedBytes(const QByteArray& payload)
{
    return signer().envelope(payload).dump();
}

struct Rung {
    const char* label;
    std::function<std::string()> text;
    QString message;
    std::function<TrustedKeyTable()> keys = [] { return signer().table(); };
};

std::vector<Rung> ladder()
{
    const QString notJson = "The update manifest is not valid JSON.";
    const QString unknownSchema = "The update manifest has an unknown schema.";
    const QString incomplete = "The update manifest is incomplete.";
    const QString notBase64 = "The update manifest is not valid base64.";
    const QString badSignature = "The update manifest signature is wrong; it was not trusted.";
    const QString payloadIncomplete = "The update payload is incomplete.";
    const QString otherKey = ManifestSigner().publicKeyBase64();
    return {
        {"not JSON", [] { return std::string("{\"schema\":1,"); }, notJson},
        {"empty text", [] { return std::string(); }, notJson},
        {"trailing garbage", [] { return envelopeWith([](json&) {}) + "x"; }, notJson},
        {"not an object", [] { return std::string("[1,2]"); }, "The update manifest is not an object."},
        {"half a mebibyte of nesting",
         [] { return std::string(262144, '[') + std::string(262144, ']'); }, "The update manifest is not an object."},
        {"unclosed nesting", [] { return std::string(524288, '{'); }, notJson},
        {"schema 2", [] { return envelopeWith([](json& e) { e["schema"] = 2; }); }, unknownSchema},
        {"schema as text", [] { return envelopeWith([](json& e) { e["schema"] = "1"; }); }, unknownSchema},
        {"no schema, no key id",
         [] { return envelopeWith([](json& e) { e.erase("schema"); e.erase("key_id"); }); }, unknownSchema},
        {"no key id", [] { return envelopeWith([](json& e) { e.erase("key_id"); }); }, incomplete},
        {"payload not a string", [] { return envelopeWith([](json& e) { e["payload"] = 5; }); }, incomplete},
        {"sig null", [] { return envelopeWith([](json& e) { e["sig"] = nullptr; }); }, incomplete},
        {"key apps-2 with broken base64",
         [] { return envelopeWith([](json& e) { e["key_id"] = "apps-2"; e["sig"] = "!"; }); },
         "The update manifest is signed with an unknown key (apps-2)."},
        {"placeholder key",
         [] { return envelopeWith([](json& e) { e["sig"] = "!"; }); },
         "The update signing key is not configured in this build; updates are refused.",
         [] { return TrustedKeyTable{{"apps-1", trusted_keys::placeholder}}; }},
        {"trusted key not base64", [] { return envelopeWith([](json&) {}); }, notBase64,
         [] { return TrustedKeyTable{{"apps-1", "not base64"}}; }},
        {"sig not base64", [] { return envelopeWith([](json& e) { e["sig"] = "AAAA AAAA"; }); }, notBase64},
        {"payload broken into lines",
         [] {
             return envelopeWith([](json& e) {
                 std::string text = e["payload"];
                 e["payload"] = text.substr(0, 8) + "\n" + text.substr(8);
             });
         },
         notBase64},
        {"payload without padding",
         [] {
             return envelopeWith([](json& e) {
                 e["payload"] = toBase64(QByteArray("{\"a\":1}")).substr(0, 10); // "eyJhIjoxfQ" lacks "=="
             });
         },
         notBase64},
        {"31-byte key with a short sig",
         [] { return envelopeWith([](json& e) { e["sig"] = toBase64(QByteArray(63, 'x')); }); },
         "The trusted key apps-1 is not 32 bytes.",
         [] { return TrustedKeyTable{{"apps-1", QString::fromLatin1(QByteArray(31, 'k').toBase64())}}; }},
        {"63-byte signature",
         [] { return envelopeWith([](json& e) { e["sig"] = toBase64(QByteArray(63, 'x')); }); },
         "The update signature has the wrong length."},
        {"one payload byte changed",
         [] {
             return envelopeWith([](json& e) {
                 QByteArray payload = bytesOf(samplePayload());
                 payload.replace("\"seq\":5", "\"seq\":6");
                 e["payload"] = toBase64(payload);
             });
         },
         badSignature},
        {"signed by another key", [] { return envelopeWith([](json&) {}); }, badSignature,
         [otherKey] { return TrustedKeyTable{{"apps-1", otherKey}}; }},
        {"signature over the Base64 text, not the bytes",
         [] {
             return envelopeWith([](json& e) {
                 const std::string payload = e["payload"];
                 e["sig"] = toBase64(signer().sign(QByteArray::fromStdString(payload)));
             });
         },
         badSignature},
        {"payload not JSON", [] { return signedBytes("{\"schema\":1,"); }, "The update payload is not valid JSON."},
        {"payload not UTF-8",
         [] { return signedBytes("{\"schema\":1,\"seq\":1,\"apps\":{},\"x\":\"\xff\"}"); },
         "The update payload is not valid JSON."},
        {"payload not an object", [] { return signedBytes("[]"); }, "The update payload is not an object."},
        {"payload deeply nested",
         [] { return signedBytes(QByteArray(200000, '[') + QByteArray(200000, ']')); },
         "The update payload is not an object."},
        {"payload schema 2",
         [] { return signedBytes(R"({"schema":2,"seq":1,"apps":{}})"); }, "The update payload has an unknown schema."},
        {"payload schema missing, seq missing",
         [] { return signedBytes(R"({"apps":{}})"); }, "The update payload has an unknown schema."},
        {"seq missing", [] { return signedBytes(R"({"schema":1,"apps":{}})"); }, payloadIncomplete},
        {"seq 1.0", [] { return signedBytes(R"({"schema":1,"seq":1.0,"apps":{}})"); }, payloadIncomplete},
        {"seq 1e3", [] { return signedBytes(R"({"schema":1,"seq":1e3,"apps":{}})"); }, payloadIncomplete},
        {"seq as text", [] { return signedBytes(R"({"schema":1,"seq":"3","apps":{}})"); }, payloadIncomplete},
        {"seq beyond 64 bits",
         [] { return signedBytes(R"({"schema":1,"seq":18446744073709551615,"apps":{}})"); }, payloadIncomplete},
        {"apps an array", [] { return signedBytes(R"({"schema":1,"seq":3,"apps":[]})"); }, payloadIncomplete},
        {"apps missing", [] { return signedBytes(R"({"schema":1,"seq":3})"); }, payloadIncomplete},
    };
}

} // namespace

TEST(ManifestVerifier, EachRungRefusesWithItsOwnMessage)
{
    for (const Rung& rung : ladder()) {
        SCOPED_TRACE(rung.label);
        const ManifestVerifier verifier(rung.keys());
        try {
            verifier.verify(QString::fromStdString(rung.text()));
            ADD_FAILURE() << "accepted";
        } catch (const ManifestException& error) {
            EXPECT_EQ(error.message(), rung.message);
        }
    }
}

TEST(ManifestVerifier, AcceptsASignedManifestAndReadsItsPayload)
{
    const ManifestVerifier verifier(signer().table());
    const Manifest manifest = verifier.verify(QString::fromStdString(signer().signedText(samplePayload(42))));
    EXPECT_EQ(manifest.seq(), 42);
    const auto entry = manifest.app();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->latest.build, 11);
    EXPECT_EQ(entry->bundleId, "com.velmora.quillane");
}

TEST(ManifestVerifier, AcceptsTheSameBytesInEitherAlphabetAndExtraKeys)
{
    // Any three bytes ending in ">" or "?" encode to a final "+" or "/", so
    // these bytes have different texts in the two alphabets.
    const QByteArray payload(R"({"schema":1.0,"seq":7,"apps":{},"pad":">>>???>>>"})");
    json envelope = signer().envelope(payload);
    const std::string standard = envelope["payload"];
    ASSERT_NE(standard.find_first_of("+/"), std::string::npos) << standard;
    envelope["payload"] = payload.toBase64(QByteArray::Base64UrlEncoding).toStdString();
    envelope["comment"] = "ignored";
    envelope["schema"] = 1.0;

    const ManifestVerifier verifier(signer().table());
    const Manifest manifest = verifier.verify(QString::fromStdString(envelope.dump()));
    EXPECT_EQ(manifest.seq(), 7);
    EXPECT_FALSE(manifest.app().has_value());
}

TEST(ManifestVerifier, TheBuiltInTableRefusesEveryManifestUntilConfigured)
{
    // This build is configured with the placeholder; a real key would be
    // 44 characters of Base64.
    const QString builtIn = trusted_keys::builtIn().at("apps-1");
    if (builtIn != QLatin1String(trusted_keys::placeholder))
        GTEST_SKIP() << "this build carries a configured key";
    const ManifestVerifier verifier;
    try {
        verifier.verify(QString::fromStdString(signer().signedText(samplePayload())));
        ADD_FAILURE() << "accepted";
    } catch (const ManifestException& error) {
        EXPECT_EQ(error.message(), "The update signing key is not configured in this build; updates are refused.");
    }
}

TEST(ManifestVerifier, BytesThatAreNotUtf8AreNotJson)
{
    const ManifestVerifier verifier(signer().table());
    std::string text = signer().signedText(samplePayload());
    text.insert(1, " \xc0\xaf ");
    try {
        verifier.verifyBytes(QByteArray::fromStdString(text));
        ADD_FAILURE() << "accepted";
    } catch (const ManifestException& error) {
        EXPECT_EQ(error.message(), "The update manifest is not valid JSON.");
    }
}
