/*
 * Opens a WMI connection on the calling thread and reads one property of the first instance of a
 * class. Connect builds a Win32WmiConnection and keeps it only when Open gets through every step:
 * COM for the thread, the process-wide security setting, the locator, the namespace connection and
 * the proxy blanket. Query builds the query text from a checked class name, takes at most one
 * instance with a bounded wait, and passes the property's VARIANT to WmiValueText. The destructor
 * releases services before the locator, and undoes COM only when Open's own initialise succeeded.
 */
#include "platform/win32/win32_wmi.h"

#include <objbase.h>
#include <wbemidl.h>

#include <mutex>

#include "base/text_store.h"

namespace platform {

namespace {

// A repository that does not answer gives no value after this long.
constexpr long kQueryTimeoutMs = 5000;

// Releasing and nulling together lets the destructor and Query call this on pointers that were
// never set, and a second call releases nothing.
template <typename Interface>
void ReleaseAndClear(Interface*& pointer) {
    if (pointer) pointer->Release();
    pointer = nullptr;
}

// Process-wide and allowed once: the first connection sets it. When the
// program (or a library) set it already, that setting stays.
void InitialiseSecurityOnce() {
    static std::once_flag once;
    // call_once makes this one call per process even when several threads open connections at
    // once. The result is ignored, so security set earlier elsewhere does not stop Open.
    std::call_once(once, [] {
        CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT, RPC_C_IMP_LEVEL_IMPERSONATE,
                             nullptr, EOAC_NONE, nullptr);
    });
}

// Owns a BSTR made with an explicit length, so the whole text is kept, and frees it on every path
// out of the scope that made it.
class BString {
public:
    explicit BString(const std::wstring& text) : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~BString() { SysFreeString(value_); }
    BString(const BString&) = delete;
    BString& operator=(const BString&) = delete;
    BSTR Get() const { return value_; }

private:
    BSTR value_;
};

class Win32WmiConnection : public WmiConnection {
public:
    ~Win32WmiConnection() override {
        ReleaseAndClear(services_);
        ReleaseAndClear(locator_);
        // Only a successful initialise of ours is undone; a thread already
        // in another apartment keeps it.
        if (ownsCom_) CoUninitialize();
    }

    bool Open() {
        HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ownsCom_ = SUCCEEDED(com);
        // RPC_E_CHANGED_MODE means the thread is already in another apartment. COM is still usable
        // there, so Open goes on, with ownsCom_ false so the destructor leaves that apartment
        // alone.
        if (FAILED(com) && com != RPC_E_CHANGED_MODE) return false;
        InitialiseSecurityOnce();
        // On failure locator_ stays null, and the destructor then has nothing to release.
        if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                    reinterpret_cast<void**>(&locator_))))
            return false;
        BString space(GetText(lit::kWmiNamespace));
        if (FAILED(locator_->ConnectServer(space.Get(), nullptr, nullptr, nullptr, WBEM_FLAG_CONNECT_USE_MAX_WAIT,
                                           nullptr, nullptr, &services_)))
            return false;
        // The proxy blanket sets call-level authentication and impersonation on services_. A
        // failure here fails Open, and Connect discards the connection.
        return SUCCEEDED(CoSetProxyBlanket(services_, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                           RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE));
    }

    bool Query(const std::wstring& className, const std::wstring& property, std::wstring& text) override {
        // Names are checked before they are joined to the query prefix, so no space, quote or
        // operator reaches the query text. A connection whose Open failed has no services_ and
        // answers false.
        if (!services_ || !IsWmiName(className) || !IsWmiName(property)) return false;
        BString language(GetText(lit::kWmiQueryLanguage));
        BString query(GetText(lit::kWmiQueryPrefix) + className);
        IEnumWbemClassObject* results = nullptr;
        // These flags let ExecQuery return at once. The wait is paid in Next instead, which is
        // bounded by kQueryTimeoutMs.
        if (FAILED(services_->ExecQuery(language.Get(), query.Get(),
                                        WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, &results)))
            return false;
        IWbemClassObject* object = nullptr;
        ULONG returned = 0;
        bool ok = false;
        // An empty result set or a repository that does not answer in time
        // leaves `object` unset: nothing is asked of it.
        if (results->Next(kQueryTimeoutMs, 1, &object, &returned) == WBEM_S_NO_ERROR && returned == 1 && object) {
            VARIANT value;
            VariantInit(&value);
            BString name(property);
            // A VT_NULL or unsupported value makes WmiValueText return false, so ok stays false
            // even though Get succeeded.
            if (SUCCEEDED(object->Get(name.Get(), 0, &value, nullptr, nullptr))) ok = WmiValueText(value, text);
            VariantClear(&value);
        }
        ReleaseAndClear(object);
        ReleaseAndClear(results);
        return ok;
    }

private:
    bool ownsCom_ = false;
    IWbemLocator* locator_ = nullptr;
    IWbemServices* services_ = nullptr;
};

}  // namespace

// Example: Win32_BIOS passes; "Win32 BIOS" fails on the space; an empty name fails, and so does
// one of 129 characters.
bool IsWmiName(const std::wstring& name) {
    if (name.empty() || name.size() > 128) return false;
    for (wchar_t c : name)
        if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_'))
            return false;
    return true;
}

// When Open fails, the unique_ptr frees the half-opened connection, whose destructor releases
// whatever Open had created.
std::unique_ptr<WmiConnection> Win32Wmi::Connect() {
    auto connection = std::make_unique<Win32WmiConnection>();
    if (!connection->Open()) return nullptr;
    return connection;
}

}  // namespace platform
