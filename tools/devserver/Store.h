#pragma once
// The development server's data: the catalogue (live and as last
// published), accounts of both services, sessions, stored images, the
// audit trail, exports and export requests. Plain data, guarded by the
// core's lock.

#include "wire/Wire.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillane::devserver {

using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

// Object type names of change events, audit entries and findings.
namespace objectType {
inline constexpr const char* channel = "channel";
inline constexpr const char* bundle = "bundle";
inline constexpr const char* package = "package";
inline constexpr const char* exportType = "export";
inline constexpr const char* exportRequest = "export_request";
inline constexpr const char* user = "user";
} // namespace objectType

// A password kept as a salted digest, never in the clear.
struct PasswordDigest {
    std::string salt;
    std::string digest;

    static PasswordDigest of(const std::string& password);
    bool matches(const std::string& password) const;
};

// A console account.
struct Account {
    cv1::User user;
    PasswordDigest password;
    std::string totpSecret; // raw bytes; empty without a second factor
    std::string createdBy;  // who created it; empty for the seeded accounts
};

// A person of the identity service.
struct Person {
    iv1::Person person;
    PasswordDigest password;
    bool needsEnrolment = false;
    // The console account that this person's token acts as; empty when the
    // person holds no console role.
    std::string consoleUser;
};

struct Session {
    std::string username; // the console account (empty for an identity
                          // person without a console role)
    std::string person;   // the identity person, for identity tokens
    TimePoint lastUsed;
    bool identity = false;
};

struct Asset {
    std::string mimeType;
    std::string bytes;
};

struct Catalogue {
    std::map<std::string, cv1::Channel> channels;
    std::map<std::string, cv1::Bundle> bundles;
    std::map<std::string, cv1::PackageTemplate> packages;
};

struct State {
    Catalogue live;
    Catalogue baseline; // as last published
    std::optional<TimePoint> baselineAt;
    // Who changed the catalogue since the baseline: they may not approve
    // its export.
    std::set<std::string> editors;

    std::map<std::string, Account> accounts;
    std::map<std::string, Person> people;
    std::map<std::string, Session> sessions; // by sessionKey(token)

    std::map<std::string, Asset> assets;
    std::vector<cv1::AuditEntry> audit; // oldest first
    std::vector<cv1::Export> exports;   // oldest first
    std::vector<cv1::PendingExport> requests;
    cv1::GetPackageUsageResponse usage;

    std::int64_t nextAuditSeq = 1;
    int nextExportNumber = 1;
    int nextRequestNumber = 1;
    int nextAssetNumber = 1;
};

google::protobuf::Timestamp timestampOf(TimePoint time);

// Bytes as lower-case hex.
std::string hexOf(const std::string& bytes);
// The SHA-256 digest of `bytes` (raw).
std::string sha256(const std::string& bytes);
// Random bytes as lower-case hex (tokens, ids of stored images).
std::string randomHex(int bytes);

// The key a session is kept under: the digest of its token, so that the
// token itself is never stored, in memory or in the saved state.
std::string sessionKey(const std::string& token);

// The message as compact JSON (audit before and after).
std::string jsonOf(const google::protobuf::Message& message);

} // namespace quillane::devserver
