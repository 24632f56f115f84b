// Turning a WMI property value into the text the page shows.
#include "platform/wmi.h"

#include <oleauto.h>

#include <cwchar>

#include "base/text_store.h"

namespace platform {

namespace {

// Elements past this index of a number array are never shown.
constexpr LONG kLastArrayIndex = 519;

// The buffer size is passed to swprintf, so at most 32 wide characters are written, including the
// terminator.
template <typename Number>
std::wstring Formatted(const char* pattern, Number value) {
    wchar_t buffer[32] = {};
    swprintf(buffer, 32, GetText(pattern), value);
    return buffer;
}

// Only one-dimensional arrays are accepted. The lower bound may be any number, and an upper bound
// below the lower one means an empty array.
bool ArrayBounds(SAFEARRAY* array, LONG& lower, LONG& upper) {
    return array && SafeArrayGetDim(array) == 1 && SUCCEEDED(SafeArrayGetLBound(array, 1, &lower)) &&
           SUCCEEDED(SafeArrayGetUBound(array, 1, &upper));
}

// Each element stands for one character of a name.
bool NumberArrayText(SAFEARRAY* array, std::wstring& text) {
    LONG lower = 0, upper = -1;
    if (!ArrayBounds(array, lower, upper)) return false;
    std::wstring out;
    // Example: with bounds 0..1000 the loop stops after index 519, giving 520 characters. Each
    // element keeps only its low byte, so 0x141 gives character 0x41.
    for (LONG i = lower; i <= upper && i <= kLastArrayIndex; ++i) {
        LONG element = 0;
        if (FAILED(SafeArrayGetElement(array, &i, &element))) return false;
        wchar_t buffer[8] = {};
        swprintf(buffer, 8, GetText(lit::kWmiArrayElementPattern), static_cast<wchar_t>(element & 0xFF));
        out += buffer;
    }
    text = out;
    return true;
}

bool FirstStringText(SAFEARRAY* array, std::wstring& text) {
    LONG lower = 0, upper = -1;
    // An empty array gives no text (false) rather than an empty string.
    if (!ArrayBounds(array, lower, upper) || upper < lower) return false;
    BSTR first = nullptr;
    if (FAILED(SafeArrayGetElement(array, &lower, &first))) return false;
    // SafeArrayGetElement returns a copy of the BSTR, so it is freed once its text has been copied
    // out.
    text = first ? std::wstring(first, SysStringLen(first)) : std::wstring();
    SysFreeString(first);
    return true;
}

}  // namespace

bool WmiValueText(const VARIANT& value, std::wstring& text) {
    switch (value.vt) {
    case VT_BSTR:
        // A null BSTR counts as an empty string. The stored length is used, so embedded null
        // characters are kept.
        text = value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : std::wstring();
        return true;
    case VT_BOOL: text = GetText(value.boolVal ? lit::kWmiTrueWord : lit::kWmiFalseWord); return true;
    case VT_I4: text = Formatted(lit::kWmiSignedPattern, static_cast<long>(value.lVal)); return true;
    case VT_UI4: text = Formatted(lit::kWmiUnsignedPattern, static_cast<unsigned long>(value.ulVal)); return true;
    // A byte is widened and shown through the same unsigned pattern as VT_UI4.
    case VT_UI1: text = Formatted(lit::kWmiUnsignedPattern, static_cast<unsigned long>(value.bVal)); return true;
    case VT_ARRAY | VT_I4: return NumberArrayText(value.parray, text);
    case VT_ARRAY | VT_BSTR: return FirstStringText(value.parray, text);
    default: return false;
    }
}

}  // namespace platform
