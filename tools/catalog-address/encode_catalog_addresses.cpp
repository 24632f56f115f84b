// Build step: writes the literal table of the two stored catalogue
// addresses, each enciphered as the program's DecodeCatalogAddresses
// expects (XXTEA words under MD5 of the passphrase).
//
//   encode_catalog_addresses OUT.txt PASSPHRASE ADDRESS1 ADDRESS2
#include <cstdio>
#include <string>

#include "core/catalog_address.h"

namespace {

// The program hashes the passphrase's ANSI bytes and reads addresses as
// UTF-16; both equal the bytes given here only for ASCII.
bool IsAscii(const char* text) {
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) > 0x7F) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s OUT PASSPHRASE ADDRESS1 ADDRESS2\n", argv[0]);
        return 2;
    }
    for (int i = 2; i < 5; ++i) {
        if (!IsAscii(argv[i])) {
            std::fprintf(stderr, "passphrase and addresses must be ASCII (use punycode and %%-escapes)\n");
            return 1;
        }
    }
    core::XxteaKey key = core::AddressKeyFromPassphrase(argv[2]);
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    std::fprintf(out, "# Generated from the deployment settings; do not edit.\n");
    for (int i = 0; i < 2; ++i) {
        std::string address = argv[3 + i];
        std::wstring wide(address.begin(), address.end());
        std::wstring list = core::EncodeAddress(wide, key);
        std::fprintf(out, "W kCatalogAddress%d %s\n", i + 1, std::string(list.begin(), list.end()).c_str());
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
