/*
 * Answers WMI queries from the typed values of a machine description. A connection looks up a
 * class and property in the stored list, turns the match into a VARIANT and then into text.
 * SetMachine replaces the values and failure flags under the same mutex that Connect and Lookup
 * take, so each query sees the machine set at the time it runs.
 */
#include "platform/simulated/simulated_wmi.h"

#include <oleauto.h>

namespace platform {

namespace {

bool SameName(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

SAFEARRAY* NumberArray(const std::vector<LONG>& numbers) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(numbers.size()));
    // SafeArrayPutElement copies each number into the array; if creation failed the loop does
    // nothing and null is returned.
    for (LONG i = 0; array && i < static_cast<LONG>(numbers.size()); ++i)
        SafeArrayPutElement(array, &i, const_cast<LONG*>(&numbers[static_cast<size_t>(i)]));
    return array;
}

SAFEARRAY* StringArray(const std::vector<std::wstring>& strings) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(strings.size()));
    for (LONG i = 0; array && i < static_cast<LONG>(strings.size()); ++i) {
        BSTR element = SysAllocString(strings[static_cast<size_t>(i)].c_str());
        SafeArrayPutElement(array, &i, element);  // copies the string
        SysFreeString(element);
    }
    return array;
}

void ToVariant(const sim::MachineWmiValue& typed, VARIANT& value) {
    using T = sim::MachineWmiValue;
    switch (typed.type) {
    case T::kString: value.vt = VT_BSTR; value.bstrVal = SysAllocString(typed.text.c_str()); break;
    // Scalar kinds read the first number with at(), which throws when the description gave none.
    case T::kBool: value.vt = VT_BOOL; value.boolVal = typed.numbers.at(0) ? VARIANT_TRUE : VARIANT_FALSE; break;
    case T::kI4: value.vt = VT_I4; value.lVal = typed.numbers.at(0); break;
    case T::kUi4: value.vt = VT_UI4; value.ulVal = static_cast<ULONG>(typed.numbers.at(0)); break;
    case T::kUi1: value.vt = VT_UI1; value.bVal = static_cast<BYTE>(typed.numbers.at(0)); break;
    case T::kI4Array: value.vt = VT_ARRAY | VT_I4; value.parray = NumberArray(typed.numbers); break;
    case T::kStringArray: value.vt = VT_ARRAY | VT_BSTR; value.parray = StringArray(typed.strings); break;
    case T::kNull: value.vt = VT_NULL; break;
    }
}

class SimulatedConnection : public WmiConnection {
public:
    // Holds a reference, so the SimulatedWmi must outlive every connection it hands out.
    explicit SimulatedConnection(const SimulatedWmi& wmi) : wmi_(wmi) {}
    bool Query(const std::wstring& className, const std::wstring& property, std::wstring& text) override {
        VARIANT value;
        VariantInit(&value);
        // WmiValueText runs only on a found value; the VARIANT is cleared either way, freeing any
        // string or array that ToVariant allocated.
        bool ok = wmi_.Lookup(className, property, value) && WmiValueText(value, text);
        VariantClear(&value);
        return ok;
    }

private:
    const SimulatedWmi& wmi_;
};

}  // namespace

void SimulatedWmi::SetMachine(const sim::Machine& machine) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_ = machine.wmi;
    failures_ = machine.wmiFailures;
}

std::unique_ptr<WmiConnection> SimulatedWmi::Connect() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A connect failure returns null without counting a connection.
    if (failures_ & sim::kWmiFailConnect) return nullptr;
    ++connections_;
    return std::make_unique<SimulatedConnection>(*this);
}

bool SimulatedWmi::Lookup(const std::wstring& className, const std::wstring& property, VARIANT& value) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failures_ & sim::kWmiFailQuery) return false;
    for (const sim::MachineWmiValue& typed : values_) {
        // Class and property match without regard to case, and the first matching entry wins, so a
        // later duplicate in the section is never seen.
        if (!SameName(typed.className, className) || !SameName(typed.property, property)) continue;
        ToVariant(typed, value);
        return true;
    }
    return false;
}

}  // namespace platform
