// The test PKI must produce chains that trust exactly what the TLS tests
// claim: a broken PKI would let "untrusted" and "wrong name" tests pass for
// the wrong reason.

#include "support/TestPki.h"

#include <QSslCertificate>
#include <QSslKey>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

using quillane::test::PemPair;
using quillane::test::TestPki;

namespace {

// One verification scenario: the leaf to build, which root the verifier trusts, the host name to
// match, and whether OpenSSL must accept the result.
struct ChainCase {
    const char* label;
    PemPair (*leaf)();
    bool pinned;      // verify against the pinned CA (else the foreign one)
    const char* host; // host name checked
    bool trusted;
};

// Each trusted case has untrusted neighbours that differ in one input, the root or the host, so a
// pass cannot come from a chain that verifies against anything.
const ChainCase chainCases[] = {
    {"pinned leaf, its name", [] { return TestPki::shared().server("updates.test"); }, true,
     "updates.test", true},
    {"pinned leaf, another name", [] { return TestPki::shared().server("updates.test"); }, true,
     "other.test", false},
    {"pinned leaf, foreign roots", [] { return TestPki::shared().server("updates.test"); }, false,
     "updates.test", false},
    {"foreign leaf, pinned roots", [] { return TestPki::shared().foreignServer("updates.test"); },
     true, "updates.test", false},
    {"foreign leaf, foreign roots", [] { return TestPki::shared().foreignServer("updates.test"); },
     false, "updates.test", true},
    {"wrong-name leaf, its name", [] { return TestPki::shared().wrongNameServer(); }, true,
     "wrong.invalid", true},
    {"wrong-name leaf, another name", [] { return TestPki::shared().wrongNameServer(); }, true,
     "updates.test", false},
};

// Reads the first certificate in the PEM text into an X509 that the caller must free, and returns
// null if none parses. The memory BIO only borrows pem's bytes, so it is freed before returning.
X509* parse(const QByteArray& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return cert;
}

// Verifies `leafPem` for `host` against exactly one root, the way a TLS
// client pinned to that root would. Returns the OpenSSL verdict text.
std::string verify(const QByteArray& leafPem, const QByteArray& rootPem, const char* host)
{
    X509* leaf = parse(leafPem);
    X509* root = parse(rootPem);
    X509_STORE* store = X509_STORE_new();
    // The store holds only this root, with no default system paths loaded, so a leaf issued by the
    // other CA finds no chain.
    X509_STORE_add_cert(store, root);
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, store, leaf, nullptr);
    // The SSL-server purpose checks the leaf's usage for TLS servers, and set1_host adds a name
    // match against the certificate's names.
    X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_SSL_SERVER);
    X509_VERIFY_PARAM_set1_host(X509_STORE_CTX_get0_param(ctx), host, 0);
    const bool ok = X509_verify_cert(ctx) == 1;
    // The error text is read while ctx still exists, because the error code lives in it.
    const std::string verdict = ok ? "ok" : X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx));
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(store);
    // X509_STORE_add_cert holds its own reference, so the local root is still freed here.
    X509_free(root);
    X509_free(leaf);
    return verdict;
}

} // namespace

TEST(TestPki, ChainsVerifyOnlyAgainstTheirIssuer)
{
    for (const ChainCase& c : chainCases) {
        SCOPED_TRACE(c.label);
        const PemPair pair = c.leaf();
        // The root follows only the pinned flag; whether it is the leaf's own issuer decides the
        // verdict.
        const QByteArray rootPem = c.pinned ? TestPki::shared().caPem() : TestPki::shared().foreignCaPem();
        const std::string verdict = verify(pair.certificatePem, rootPem, c.host);
        EXPECT_EQ(verdict == "ok", c.trusted) << verdict;
        // Each pair's private key must also load in Qt as an EC key.
        EXPECT_FALSE(QSslKey(pair.privateKeyPem, QSsl::Ec).isNull());
    }
}

TEST(TestPki, ServerCertificatesAreCachedPerName)
{
    const TestPki& pki = TestPki::shared();
    // The same name yields identical PEM, so the leaf is reused and not generated again; different
    // names give different leaves, and the two CAs differ.
    EXPECT_EQ(pki.server("a.test").certificatePem, pki.server("a.test").certificatePem);
    EXPECT_NE(pki.server("a.test").certificatePem, pki.server("b.test").certificatePem);
    EXPECT_NE(pki.caPem(), pki.foreignCaPem());
}

TEST(TestPki, ServerCertificatesCoverTheLoopbackAddress)
{
    const auto leaf = QSslCertificate::fromData(TestPki::shared().server("a.test").certificatePem);
    ASSERT_EQ(leaf.size(), 1);
    const auto names = leaf.first().subjectAlternativeNames();
    EXPECT_TRUE(names.values(QSsl::DnsEntry).contains("a.test"));
    EXPECT_TRUE(names.values(QSsl::IpAddressEntry).contains("127.0.0.1"));
    const auto wrong = QSslCertificate::fromData(TestPki::shared().wrongNameServer().certificatePem);
    EXPECT_TRUE(wrong.first().subjectAlternativeNames().values(QSsl::IpAddressEntry).isEmpty());
}
