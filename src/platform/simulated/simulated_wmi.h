// WMI of a simulated machine: the properties of its description's [wmi]
// section, turned into the values WMI itself would hand over.
#pragma once
#include "platform/simulated/machine_description.h"
#include "platform/wmi.h"

#include <mutex>
#include <vector>

namespace platform {

class SimulatedWmi : public Wmi {
public:
    void SetMachine(const sim::Machine& machine);
    std::unique_ptr<WmiConnection> Connect() override;
    // The value as a VARIANT (the caller clears it); false when the
    // description has no such property or every query fails.
    bool Lookup(const std::wstring& className, const std::wstring& property, VARIANT& value) const;
    int Connections() const { return connections_; }

private:
    mutable std::mutex mutex_;
    std::vector<sim::MachineWmiValue> values_;
    unsigned failures_ = 0;
    int connections_ = 0;
};

}  // namespace platform
