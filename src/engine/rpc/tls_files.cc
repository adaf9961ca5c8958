/*
 * Checks TLS PEM text with OpenSSL before it reaches gRPC: it parses the first certificate and a
 * private key and confirms that they belong together. Each OpenSSL object is held in a unique_ptr
 * with its free function, so it is released on every throw. The error queue is cleared after each
 * parse and check so that failures left there do not reach later OpenSSL users in the process.
 */
#include "engine/rpc/tls_files.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

#include "support/einfmsg.h"

namespace paravis::zoomwell {
namespace {

struct tBioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct tX509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct tKeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using tBio = std::unique_ptr<BIO, tBioFree>;
using tX509 = std::unique_ptr<X509, tX509Free>;
using tKey = std::unique_ptr<EVP_PKEY, tKeyFree>;

// The BIO reads the string's bytes in place, so the string must outlive the BIO.
tBio MemoryBio(const std::string& pem) { return tBio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()))); }

// The first certificate of `pem`, or none.
tX509 FirstCertificate(const std::string& pem) {
  tBio bio = MemoryBio(pem);
  // Only the first certificate is read; any further ones in a chain are not looked at.
  tX509 cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  ERR_clear_error();
  return cert;
}

}  // namespace

void CheckTlsKeyPair(const std::string& cert_path, const std::string& cert_pem, const std::string& key_path,
                     const std::string& key_pem) {
  tX509 cert = FirstCertificate(cert_pem);
  if (!cert) throw EInfMsg::Fmt("The TLS certificate \"%s\" holds no PEM certificate", cert_path.c_str());
  tBio bio = MemoryBio(key_pem);
  tKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  ERR_clear_error();
  if (!key)
    throw EInfMsg::Fmt("The TLS key \"%s\" holds no PEM private key (or one protected by a pass phrase)",
                       key_path.c_str());
  // X509_check_private_key returns 1 only when the key matches the certificate's public key.
  const bool matches = X509_check_private_key(cert.get(), key.get()) == 1;
  ERR_clear_error();
  if (!matches)
    throw EInfMsg::Fmt("The TLS key \"%s\" does not belong to the certificate \"%s\"", key_path.c_str(),
                       cert_path.c_str());
}

void CheckCACertificates(const std::string& path, const std::string& pem) {
  if (!FirstCertificate(pem)) throw EInfMsg::Fmt("The CA file \"%s\" holds no PEM certificate", path.c_str());
}

}  // namespace paravis::zoomwell
