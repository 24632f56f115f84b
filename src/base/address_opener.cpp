/*
 * Routes every address open through one atomic function pointer, falling back to OpenAddress while
 * none is installed.
 */
#include "base/address_opener.h"

#include <atomic>

#include "base/open_address.h"

namespace {

std::atomic<AddressOpener> g_opener{nullptr};

}  // namespace

int OpenAddressVia(const std::wstring& address) {
    AddressOpener opener = g_opener.load();
    return opener ? opener(address) : OpenAddress(address);
}

void SetAddressOpener(AddressOpener opener) { g_opener.store(opener); }
