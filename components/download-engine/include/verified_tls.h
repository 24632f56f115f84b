// The TLS settings of every request we make, shared by the catalogue fetch
// and the download engine: TLS 1.0 or newer, the server's certificate and
// host name checked against the certificates Windows trusts. A further
// trusted certificate file can be added (the tests' own authority); the
// checks are never switched off.
#pragma once
#include <curl/curl.h>

#include <string>

// The checks alone; the caller names the trusted certificates.
inline void RequireTlsChecks(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
}

inline void RequireVerifiedTls(CURL* easy, const std::string& extraTrustFile) {
    RequireTlsChecks(easy);
    curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
    if (!extraTrustFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, extraTrustFile.c_str());
}
