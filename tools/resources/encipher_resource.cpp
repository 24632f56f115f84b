// Host tool of the build: enciphers a file for embedding as a resource.
// Key = MD5 of the key text's bytes (the key texts are ASCII, so these are
// also their ANSI bytes); XTEA in ECB mode; zero bytes appended up to a
// multiple of 8. Usage: encipher_resource KEYTEXT IN OUT
#include "core/md5.h"
#include "core/xtea.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: encipher_resource KEYTEXT IN OUT\n");
        return 2;
    }
    const std::string keyText = argv[1];
    for (unsigned char c : keyText) {
        if (c >= 0x80) {
            std::fprintf(stderr, "encipher_resource: key texts must be ASCII\n");
            return 2;
        }
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "encipher_resource: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(core::XteaPaddedLength(bytes.size()), 0);
    uint8_t key[16];
    core::Md5 md5;
    md5.Update(keyText.data(), keyText.size());
    md5.Final(key);
    core::Xtea(key).EncipherEcb(bytes.data(), bytes.data(), bytes.size());
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "encipher_resource: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
