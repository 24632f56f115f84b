// The certificates the engine's TLS connections trust: those Windows trusts
// for server authentication, plus the extra trust file when one is set.
//
// The transfer library would read the Windows store again for every
// connection, which costs tens of milliseconds on Windows and about half a
// second under Wine (measured: 0.45 s from the first handshake message to
// the verified connection, 10 ms without the store). The store is read
// once here, kept for a day like the library's own cache, and shared by
// every connection of the process; a run can start reading it while it
// opens its file and connects.
#pragma once
#include <openssl/x509.h>

#include <string>

namespace down {

// The shared store for this trust file, with a reference for the caller
// (handed over with SSL_CTX_set_cert_store); null when it cannot be built.
X509_STORE* SharedTrustStore(const std::string& trustFile);

}  // namespace down
