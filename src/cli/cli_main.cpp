// Entry point of vevore-cli: finds the verb and checks its argument count.
#include "cli/cli_verbs.h"
#include "base/library_search.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A function-local static, so registrars in other files can add verbs during static initialization
// whatever order the files start in.
std::vector<CliVerb>& Verbs() {
    static std::vector<CliVerb> verbs;
    return verbs;
}

void Write(FILE* stream, const std::wstring& line) {
    std::string bytes = ToUtf8(line);
    bytes += '\n';
    fwrite(bytes.data(), 1, bytes.size(), stream);
    // Flushing after each line keeps stdout and stderr lines in the order they were written.
    fflush(stream);
}

int Usage() {
    CliErr(L"usage: vevore-cli VERB [ARGS]");
    // Sorts a copy, so the registration order the lookup uses stays as it was.
    std::vector<CliVerb> sorted = Verbs();
    std::sort(sorted.begin(), sorted.end(),
              [](const CliVerb& a, const CliVerb& b) { return std::wstring(a.name) < b.name; });
    for (const CliVerb& verb : sorted) CliErr(std::wstring(L"  ") + verb.name + L" " + verb.usage);
    return 2;
}

}  // namespace

CliVerbRegistrar::CliVerbRegistrar(const wchar_t* name, const wchar_t* usage, size_t minArgs,
                                   size_t maxArgs, CliHandler handler) {
    Verbs().push_back(CliVerb{name, usage, minArgs, maxArgs, handler});
}

void CliOut(const std::wstring& line) { Write(stdout, line); }
void CliErr(const std::wstring& line) { Write(stderr, line); }


int wmain(int argc, wchar_t** argv) {
    LoadLibrariesFromSystemOnly();
    if (argc < 2) return Usage();
    std::wstring name = argv[1];
    // A linear search, in which the first verb registered under a name wins.
    for (const CliVerb& verb : Verbs()) {
        if (name != verb.name) continue;
        CliArgs args(argv + 2, argv + argc);
        // Example: disks takes 0 to 1 arguments, so "vevore-cli disks a b" prints the verb's usage
        // and exits 2 without running it.
        if (args.size() < verb.minArgs || args.size() > verb.maxArgs) {
            CliErr(std::wstring(L"usage: vevore-cli ") + verb.name + L" " + verb.usage);
            return 2;
        }
        return verb.handler(args);
    }
    return Usage();
}
