// The local servers started by tests/tools/test-servers: their ports, the
// folder they serve, the test certificate authority, and test files.
#pragma once
#include <windows.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/md5.h"
#include "test_folder.h"

// Reads the servers' ports once from servers.json and builds loopback addresses and served file
// paths from them.
class TestServers {
public:
    // The function-local static reads servers.json on the first call only, and every later call
    // shares that one object.
    static const TestServers& Get() {
        static TestServers servers;
        return servers;
    }
    // A port stays 0 when Port finds no key or colon, or when atoi reads no number, so either
    // missing port makes this false.
    bool Ready() const { return http_ > 0 && https_ > 0; }
    std::wstring Http(const std::wstring& path) const { return Address(L"http", http_, path); }
    std::wstring Https(const std::wstring& path) const { return Address(L"https", https_, path); }
    std::wstring Folder() const { return std::wstring(VEVORE_TEST_SERVERS) + L"\\www"; }
    std::wstring CaFile() const { return std::wstring(VEVORE_TEST_SERVERS) + L"\\ca.pem"; }
    std::wstring Served(const std::wstring& name) const { return Folder() + L"\\" + name; }

    // A served file of pseudo-random bytes; returns its MD5 in upper case.
    std::string MakeFile(const std::wstring& name, size_t size, uint32_t seed) const {
        std::string bytes(size, '\0');
        std::mt19937 random(seed);
        // Only the low eight bits of each draw are kept, so the same seed and size always give the
        // same bytes and the same digest.
        for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
        TestFolder::Write(Served(name), bytes);
        return Md5Upper(bytes);
    }
    // Every request the servers saw, as their JSON log.
    std::string Log() const;

    static std::string Md5Upper(const std::string& bytes) {
        std::string hex = core::Md5::HexOf(bytes.data(), bytes.size());
        // The unsigned char cast keeps toupper defined for every byte value.
        for (char& c : hex) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        return hex;
    }
    static std::string ReadAll(const std::wstring& path) { return TestFolder::Read(path); }

private:
    TestServers() {
        std::string json = ReadAll(std::wstring(VEVORE_TEST_SERVERS) + L"\\servers.json");
        http_ = Port(json, "\"http\"");
        https_ = Port(json, "\"https\"");
    }
    // Takes the number after the first colon that follows the key: "http": 8080 gives 8080,
    // because atoi skips the space and stops at a comma.
    static int Port(const std::string& json, const char* key) {
        size_t at = json.find(key);
        if (at == std::string::npos) return 0;
        at = json.find(':', at);
        return at == std::string::npos ? 0 : atoi(json.c_str() + at + 1);
    }
    static std::wstring Address(const wchar_t* scheme, int port, const std::wstring& path) {
        return std::wstring(scheme) + L"://127.0.0.1:" + std::to_wstring(port) + path;
    }
    int http_ = 0;
    int https_ = 0;
};
