/*
 * Builds a throw-away certificate authority setup for tests: each Authority generates a P-256 key
 * and a self-signed CA certificate, and its issue() makes a server leaf with a fresh key signed by
 * that CA key. TestPki holds a trusted CA and an unrelated one, both made when shared() is first
 * called. It caches each issued leaf by name behind one mutex, so repeated calls hand back the
 * same certificate and key. Any OpenSSL failure is turned into a std::runtime_error by check().
 */
#include "TestPki.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <string>

namespace quillane::test {

namespace {

// Deleters for unique_ptr, so OpenSSL objects are freed on every path, including when check()
// throws halfway through building a certificate.
struct KeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct CertFree { void operator()(X509* c) const { X509_free(c); } };
struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

// Every OpenSSL step reports through this, so a failed step throws with a "test PKI: " prefix
// instead of going on with a null or half-built object.
void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test PKI: ") + what);
}

KeyPtr newKey()
{
    // EVP_EC_gen returns null on failure, which check() turns into an exception.
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "EC key generation failed");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The issuer and subject are set so that "hash" and "keyid:always" can read the key
    // identifiers they need. No config database is attached.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "bad extension");
    // X509_add_ext stores its own copy of the extension, so the local one is freed right after.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key` named `commonName`, valid from a day ago for ten
// years, with a random serial. Signed later by the caller.
CertPtr newCertificate(EVP_PKEY* key, const std::string& commonName)
{
    CertPtr cert(X509_new());
    check(cert != nullptr, "X509_new failed");
    // Versions are zero-based, so 2 means X.509 v3, the version that can carry the extensions
    // added later.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 16-byte serial a positive ASN.1 INTEGER (at most 127 bits).
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // notBefore is set a day back so that a verifier whose clock runs slightly behind still finds
    // the certificate valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24 * 3600);
    // Ten 365-day years come to 315,360,000 seconds.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Quillane Tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    return cert;
}

QByteArray fromBio(BIO* bio)
{
    char* data = nullptr;
    // This points into the BIO's own buffer. The QByteArray copies those bytes, so the result
    // stays valid after the caller's BioPtr frees the BIO.
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

QByteArray certificatePem(X509* cert)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), cert) == 1, "writing certificate");
    return fromBio(bio.get());
}

QByteArray privateKeyPem(EVP_PKEY* key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    // The private key is written without a cipher or passphrase, as plain PEM.
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "writing key");
    return fromBio(bio.get());
}

} // namespace

struct TestPki::Authority {
    KeyPtr key;
    CertPtr cert;
    QByteArray pem;

    explicit Authority(const std::string& commonName)
        : key(newKey()), cert(newCertificate(key.get(), commonName))
    {
        // Making the issuer the CA's own subject makes the certificate self-signed. Signing has to
        // come after every field and extension, because any later change would break the
        // signature.
        X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
        addExtension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
        // The leaves' "keyid:always" authority key identifier copies this value. Without it, that
        // extension fails in issue() and check() throws.
        addExtension(cert.get(), cert.get(), NID_subject_key_identifier, "hash");
        check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing CA");
        pem = certificatePem(cert.get());
    }

    // A server leaf for the given subjectAltName value ("DNS:x,IP:y").
    PemPair issue(const std::string& commonName, const std::string& altNames) const
    {
        KeyPtr leafKey = newKey();
        CertPtr leaf = newCertificate(leafKey.get(), commonName);
        // The leaf names the CA as its issuer and is signed with the CA's key, not its own.
        X509_set_issuer_name(leaf.get(), X509_get_subject_name(cert.get()));
        addExtension(leaf.get(), cert.get(), NID_basic_constraints, "critical,CA:FALSE");
        addExtension(leaf.get(), cert.get(), NID_key_usage, "critical,digitalSignature");
        addExtension(leaf.get(), cert.get(), NID_ext_key_usage, "serverAuth");
        // altNames goes to OpenSSL's config parser as given; a malformed value makes check() throw
        // "bad extension".
        addExtension(leaf.get(), cert.get(), NID_subject_alt_name, altNames);
        addExtension(leaf.get(), cert.get(), NID_authority_key_identifier, "keyid:always");
        check(X509_sign(leaf.get(), key.get(), EVP_sha256()) > 0, "signing leaf");
        // The leaf key is written out here and then freed when leafKey goes out of scope.
        return {certificatePem(leaf.get()), privateKeyPem(leafKey.get())};
    }
};

TestPki::TestPki()
    : m_ca(std::make_unique<Authority>("Quillane Test CA")),
      m_foreignCa(std::make_unique<Authority>("Unrelated Test CA"))
{
}

TestPki::~TestPki() = default;

const TestPki& TestPki::shared()
{
    // A function-local static is initialised once, and C++ makes that initialisation thread-safe,
    // so the keys are generated at most once per process.
    static const TestPki instance;
    return instance;
}

QByteArray TestPki::caPem() const
{
    return m_ca->pem;
}

QByteArray TestPki::foreignCaPem() const
{
    return m_foreignCa->pem;
}

PemPair TestPki::server(const QString& dnsName) const
{
    // The instance is const but fills mutable caches, so every cache reader takes this mutex.
    // Issuing happens under the lock, so two callers asking for the same name get one certificate.
    std::lock_guard lock(m_mutex);
    auto found = m_servers.find(dnsName);
    if (found == m_servers.end()) {
        const std::string name = dnsName.toStdString();
        found = m_servers.emplace(dnsName, m_ca->issue(name, "DNS:" + name + ",IP:127.0.0.1")).first;
    }
    return found->second;
}

PemPair TestPki::foreignServer(const QString& dnsName) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_foreignServers.find(dnsName);
    if (found == m_foreignServers.end()) {
        const std::string name = dnsName.toStdString();
        // This map is kept apart from m_servers, so the same name yields one leaf per CA.
        found = m_foreignServers
                    .emplace(dnsName, m_foreignCa->issue(name, "DNS:" + name + ",IP:127.0.0.1"))
                    .first;
    }
    return found->second;
}

PemPair TestPki::wrongNameServer() const
{
    std::lock_guard lock(m_mutex);
    // Made on the first call and then reused. Its only name is wrong.invalid, so it matches
    // neither the requested host nor 127.0.0.1.
    if (!m_wrongName)
        m_wrongName = std::make_unique<PemPair>(m_ca->issue("wrong.invalid", "DNS:wrong.invalid"));
    return *m_wrongName;
}

} // namespace quillane::test
