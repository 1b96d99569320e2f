#pragma once
// A small public-key infrastructure made at test time: a pinned CA, an
// unrelated (foreign) CA and server certificates signed by either. Nothing
// here is committed; every key is generated once per test process.

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace quillane::test {

struct PemPair {
    QByteArray certificatePem;
    QByteArray privateKeyPem;
};

class TestPki {
public:
    // The process-wide instance, generated on first use.
    static const TestPki& shared();

    // The CA that the code under test is told to trust.
    QByteArray caPem() const;
    // A CA that nothing trusts.
    QByteArray foreignCaPem() const;

    // A server certificate signed by the pinned CA, valid for `dnsName` and
    // the address 127.0.0.1. Cached per name.
    PemPair server(const QString& dnsName) const;
    // The same kind of certificate, signed by the foreign CA.
    PemPair foreignServer(const QString& dnsName) const;
    // Signed by the pinned CA but valid only for "wrong.invalid" (no address).
    PemPair wrongNameServer() const;

    ~TestPki();
    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;

    struct Authority;

private:
    TestPki();

    std::unique_ptr<Authority> m_ca;
    std::unique_ptr<Authority> m_foreignCa;
    mutable std::mutex m_mutex;
    mutable std::map<QString, PemPair> m_servers;
    mutable std::map<QString, PemPair> m_foreignServers;
    mutable std::unique_ptr<PemPair> m_wrongName;
};

} // namespace quillane::test
