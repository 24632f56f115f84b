/*
 * Picks the storage a verb runs on. With no arguments it is the real one. Otherwise it is a copy
 * of the machine file in a temp folder named by the process id, so runs side by side do not share
 * a folder.
 */
#include "cli/cli_storage.h"

bool StorageChoice::Open(const CliArgs& args) {
    if (args.empty()) {
        storage_ = &real_;
        return true;
    }
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring sandbox = std::wstring(temp) + L"vevore-cli-machine-" + std::to_wstring(GetCurrentProcessId());
    std::wstring error;
    if (!simulated_.OpenCopy(args[0], sandbox, error)) {
        CliErr(L"error: " + error);
        return false;
    }
    std::wstring unlinked;
    for (wchar_t letter : simulated_.UnlinkedLetters()) unlinked += std::wstring{L' ', letter, L':'};
    // Unlinked letters only warn; the machine still opens.
    if (!unlinked.empty())
        CliErr(L"warning: Wine does not show" + unlinked +
               L"; run tests/fixtures/machines/link-wine-drives to link the letters");
    storage_ = &simulated_;
    return true;
}
