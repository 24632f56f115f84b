// Hardware facts through WMI. A connection belongs to the thread that made
// it (the COM apartment is that thread's) and is closed when it goes, on
// that thread. Every wait inside is bounded: a broken WMI repository gives
// no value, never a hang.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

namespace platform {

class WmiConnection {
public:
    virtual ~WmiConnection() = default;
    // The first instance's property as text (see WmiValueText); false when
    // the class has no instance, the property no value or the query fails.
    virtual bool Query(const std::wstring& className, const std::wstring& property, std::wstring& text) = 0;
};

class Wmi {
public:
    virtual ~Wmi() = default;
    // Null when WMI cannot be reached.
    virtual std::unique_ptr<WmiConnection> Connect() = 0;
};

// A property value as the system information page shows it: a string as it
// stands, a boolean, byte or 32-bit number through the stored words and
// patterns, an array of 32-bit numbers as the characters of its elements
// (from the lower bound, at most up to index 519), an array of strings as
// its first element. Other types, and VT_NULL, give no text (false).
bool WmiValueText(const VARIANT& value, std::wstring& text);

}  // namespace platform
