// vevore-cli: each area adds its verbs from its own file with a registrar:
//
//   static const CliVerbRegistrar reg{L"md5", L"FILE", 1, 1, &RunMd5};
//
// A handler gets the verb's arguments (program and verb removed) and returns
// the exit code. Output is UTF-8 through CliOut/CliErr; bad arguments are
// caught before the handler runs (exit 2 with usage).
#pragma once
#include <string>
#include <vector>

#include "base/text_encoding.h"

using CliArgs = std::vector<std::wstring>;
using CliHandler = int (*)(const CliArgs& args);

struct CliVerb {
    const wchar_t* name;
    const wchar_t* usage;
    size_t minArgs;
    size_t maxArgs;
    CliHandler handler;
};

struct CliVerbRegistrar {
    CliVerbRegistrar(const wchar_t* name, const wchar_t* usage, size_t minArgs, size_t maxArgs,
                     CliHandler handler);
};

// Writes text as UTF-8 followed by a newline.
void CliOut(const std::wstring& line);
void CliErr(const std::wstring& line);
