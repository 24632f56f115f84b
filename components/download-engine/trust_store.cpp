#include "trust_store.h"

#include <winsock2.h>  // before windows.h, as the transfer library needs
#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace down {

namespace {

constexpr uint64_t kKeepMs = 24ull * 60 * 60 * 1000;
constexpr char kServerAuthUsage[] = "1.3.6.1.5.5.7.3.1";

bool Current(const CERT_INFO& info) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return CompareFileTime(&info.NotBefore, &now) <= 0 && CompareFileTime(&now, &info.NotAfter) <= 0;
}

// A key usage, when the certificate names one, must allow signing certificates.
bool MaySignCertificates(const CERT_CONTEXT& cert) {
    BYTE usage[2] = {};
    SetLastError(0);
    if (CertGetIntendedKeyUsage(cert.dwCertEncodingType, cert.pCertInfo, usage, sizeof(usage)))
        return (usage[0] & CERT_KEY_CERT_SIGN_KEY_USAGE) != 0;
    return GetLastError() == 0;  // no key usage named
}

// Enhanced key usages (extension or Windows' own properties), when named,
// must include server authentication.
bool TrustedForServers(const CERT_CONTEXT& cert) {
    DWORD size = 0;
    if (!CertGetEnhancedKeyUsage(&cert, 0, nullptr, &size) || size == 0) return false;
    std::vector<BYTE> buffer(size);
    auto* usage = reinterpret_cast<CERT_ENHKEY_USAGE*>(buffer.data());
    if (!CertGetEnhancedKeyUsage(&cert, 0, usage, &size)) return false;
    if (usage->cUsageIdentifier == 0) return static_cast<HRESULT>(GetLastError()) == CRYPT_E_NOT_FOUND;
    for (DWORD i = 0; i < usage->cUsageIdentifier; ++i)
        if (std::strcmp(usage->rgpszUsageIdentifier[i], kServerAuthUsage) == 0) return true;
    return false;
}

// The same certificates the transfer library takes from the store.
bool AddWindowsRoots(X509_STORE* store) {
    HCERTSTORE roots = CertOpenSystemStoreW(0, L"ROOT");
    if (!roots) return false;
    for (PCCERT_CONTEXT cert = nullptr; (cert = CertEnumCertificatesInStore(roots, cert)) != nullptr;) {
        if (!cert->pbCertEncoded || !Current(*cert->pCertInfo) || !MaySignCertificates(*cert) ||
            !TrustedForServers(*cert))
            continue;
        const unsigned char* der = cert->pbCertEncoded;
        X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(cert->cbCertEncoded));
        if (!x509) continue;
        X509_STORE_add_cert(store, x509);  // fails for duplicates, which Windows allows
        X509_free(x509);
    }
    CertCloseStore(roots, 0);
    return true;
}

X509_STORE* BuildStore(const std::string& trustFile) {
    X509_STORE* store = X509_STORE_new();
    if (!store) return nullptr;
    bool built = AddWindowsRoots(store) && (trustFile.empty() || X509_STORE_load_file(store, trustFile.c_str()) == 1);
    // As the transfer library sets them: chains built from trusted
    // certificates first, and a trusted intermediate ends a chain.
    built = built && X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN) == 1;
    if (!built) {
        X509_STORE_free(store);
        return nullptr;
    }
    return store;
}

struct Cache {
    std::mutex lock;
    std::string trustFile;
    X509_STORE* store = nullptr;
    uint64_t builtAt = 0;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

}  // namespace

X509_STORE* SharedTrustStore(const std::string& trustFile) {
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    uint64_t now = GetTickCount64();
    if (!cache.store || cache.trustFile != trustFile || now - cache.builtAt >= kKeepMs) {
        X509_STORE* fresh = BuildStore(trustFile);
        if (!fresh) return nullptr;
        X509_STORE_free(cache.store);
        cache.store = fresh;
        cache.trustFile = trustFile;
        cache.builtAt = now;
    }
    return X509_STORE_up_ref(cache.store) == 1 ? cache.store : nullptr;
}

}  // namespace down
