/*
 * Fetches the HTTP server's /_log path and returns whatever body came back.
 */
#include "test_servers.h"

#include "online/catalog_reader.h"
#include "base/text_cipher.h"

std::string TestServers::Log() const {
    std::string body;
    HttpGet(ToAnsi(Http(L"/_log")).c_str(), body);
    return body;
}
