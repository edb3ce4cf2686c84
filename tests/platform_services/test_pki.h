// A throw-away certificate authority and server certificates for HTTPS tests on loopback.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <string>

namespace kestrova::testing {

// The strings are file paths, not contents, and are filled in even on failure; use the files only
// when ok is true.
struct TestPki {
  std::string caFile;         // the authority's certificate
  std::string serverCert;     // for IP 127.0.0.1, signed by the authority
  std::string serverKey;
  std::string otherHostCert;  // for DNS other.example only, signed by the authority
  std::string otherHostKey;
  bool ok = false;
};

namespace pki_detail {

// The context names the subject and issuer certificates, which values such as "hash" and "keyid"
// need to work out their bytes. X509_add_ext stores a copy, so the extension is freed here either
// way.
inline bool AddExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// With a null issuer the certificate signs itself and becomes the authority; otherwise it is a
// server certificate whose san is the address or host name it is valid for. The caller owns the
// result, which is null on failure.
inline X509* MakeCert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuerKey, long serial, const char* san) {
  X509* cert = X509_new();
  // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Starting an hour in the past tolerates small clock differences; the end is 24 hours from now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  // Must come before the extensions, since the subject key identifier is a hash of this key. The
  // server certificates then refer to the authority's identifier.
  X509_set_pubkey(cert, key);
  X509* signer = issuer ? issuer : cert;
  bool ok = true;
  if (!issuer) {
    ok = AddExt(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
         AddExt(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
         AddExt(cert, signer, NID_subject_key_identifier, "hash");
  } else {
    ok = AddExt(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
         AddExt(cert, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
         AddExt(cert, signer, NID_ext_key_usage, "serverAuth") && AddExt(cert, signer, NID_subject_alt_name, san) &&
         AddExt(cert, signer, NID_authority_key_identifier, "keyid");
  }
  // Signing comes last because the signature covers everything set above; a later change would
  // make it invalid.
  if (!ok || X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) <= 0) {
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

inline bool WriteCert(const std::string& path, X509* cert) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  bool ok = PEM_write_X509(f, cert) == 1;
  // fclose stands first so that the file is closed even after a failed write; it also reports data
  // that could not be flushed.
  return std::fclose(f) == 0 && ok;
}

inline bool WriteKey(const std::string& path, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  // No cipher and no password: the key is written unencrypted, so a server can load it without a
  // prompt.
  bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  return std::fclose(f) == 0 && ok;
}

}  // namespace pki_detail

// Writes the files into `dir` (which must exist).
inline TestPki MakeTestPki(const std::string& dir) {
  using namespace pki_detail;
  TestPki p;
  p.caFile = dir + "/ca.pem";
  p.serverCert = dir + "/server.pem";
  p.serverKey = dir + "/server.key";
  p.otherHostCert = dir + "/other.pem";
  p.otherHostKey = dir + "/other.key";
  EVP_PKEY* caKey = EVP_EC_gen("P-256");
  EVP_PKEY* serverKey = EVP_EC_gen("P-256");
  EVP_PKEY* otherKey = EVP_EC_gen("P-256");
  // Each step needs the one before it, so a failure leaves null pointers that carry on down to ok.
  X509* ca = caKey ? MakeCert(caKey, "Kestrova Test CA", nullptr, nullptr, 1, nullptr) : nullptr;
  X509* server = ca && serverKey ? MakeCert(serverKey, "127.0.0.1", ca, caKey, 2, "IP:127.0.0.1") : nullptr;
  X509* other = ca && otherKey ? MakeCert(otherKey, "other.example", ca, caKey, 3, "DNS:other.example") : nullptr;
  p.ok = ca && server && other && WriteCert(p.caFile, ca) && WriteCert(p.serverCert, server) &&
         WriteKey(p.serverKey, serverKey) && WriteCert(p.otherHostCert, other) && WriteKey(p.otherHostKey, otherKey);
  // The free functions accept null, so this clean-up also fits a run that stopped halfway.
  // Certificates hold their own reference to their public key, so the order does not matter.
  X509_free(ca);
  X509_free(server);
  X509_free(other);
  EVP_PKEY_free(caKey);
  EVP_PKEY_free(serverKey);
  EVP_PKEY_free(otherKey);
  return p;
}

}  // namespace kestrova::testing
