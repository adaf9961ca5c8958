#pragma once
/// Checks of the PEM files a TLS engine host and its clients are given, so that
/// a wrong file is named with what is wrong with it before gRPC turns it into
/// a failure to listen or to connect.

#include <string>

namespace paravis::zoomwell {

/// Throws EInfMsg when `cert_pem` (read from `cert_path`) holds no
/// certificate, `key_pem` (from `key_path`) no private key, or the key does
/// not belong to the certificate.
void CheckTlsKeyPair(const std::string& cert_path, const std::string& cert_pem, const std::string& key_path,
                     const std::string& key_pem);

/// Throws EInfMsg when `pem` (read from `path`) holds no certificate.
void CheckCACertificates(const std::string& path, const std::string& pem);

}  // namespace paravis::zoomwell
