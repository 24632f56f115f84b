// WMI through COM: the root namespace of the hardware classes, queried by
// class and property with bounded waits.
#pragma once
#include "platform/wmi.h"

namespace platform {

class Win32Wmi : public Wmi {
public:
    std::unique_ptr<WmiConnection> Connect() override;
};

// Class and property names go into a query text: only letters, digits and
// underscores are taken.
bool IsWmiName(const std::wstring& name);

}  // namespace platform
