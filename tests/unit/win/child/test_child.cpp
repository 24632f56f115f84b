// A stand-in child process for the process runner tests.
//   test_child exit N         exits with N
//   test_child sleep MS       sleeps, then exits 0
//   test_child print N        writes N bytes ('a'..'z' repeating) to stdout
//   test_child spew           writes to stdout until a write fails
//   test_child gbk            writes 4000 bytes of ASCII then GBK text to stderr
//   test_child signal HANDLE  sets the event with that handle value (decimal):
//                             exits 0 when it could, 1 when the handle is not ours
//   test_child stdin FILE     copies its standard input into FILE, exits 0
//   test_child dots N MS      writes N dots on its console's first row, one
//                             every MS milliseconds, then exits 0
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    if (!strcmp(argv[1], "exit") && argc > 2) return atoi(argv[2]);
    if (!strcmp(argv[1], "sleep") && argc > 2) {
        Sleep(static_cast<DWORD>(atoi(argv[2])));
        return 0;
    }
    if (!strcmp(argv[1], "print") && argc > 2) {
        int n = atoi(argv[2]);
        std::string out;
        for (int i = 0; i < n; ++i) out += static_cast<char>('a' + i % 26);
        fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    if (!strcmp(argv[1], "spew")) {
        const char line[] = "spew spew spew spew\n";
        while (fwrite(line, 1, sizeof(line) - 1, stdout) == sizeof(line) - 1 && fflush(stdout) == 0) {
        }
        return 0;
    }
    if (!strcmp(argv[1], "gbk")) {
        // 4094 ASCII bytes put the first double-byte character across the
        // reader's 4095-byte chunk boundary.
        std::string out(4094, 'x');
        out += "\xD6\xD0\xCE\xC4";  // 中文 in code page 936
        fwrite(out.data(), 1, out.size(), stderr);
        return 0;
    }
    if (!strcmp(argv[1], "dots") && argc > 3) {
        HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
        for (int i = 0; i < atoi(argv[2]); ++i) {
            DWORD written = 0;
            WriteConsoleW(console, L".", 1, &written, nullptr);
            Sleep(static_cast<DWORD>(atoi(argv[3])));
        }
        return 0;
    }
    if (!strcmp(argv[1], "signal") && argc > 2) {
        auto handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(strtoull(argv[2], nullptr, 10)));
        return SetEvent(handle) ? 0 : 1;
    }
    if (!strcmp(argv[1], "stdin") && argc > 2) {
        _setmode(_fileno(stdin), _O_BINARY);
        FILE* out = fopen(argv[2], "wb");
        if (!out) return 102;
        char chunk[4096];
        size_t got = 0;
        while ((got = fread(chunk, 1, sizeof(chunk), stdin)) > 0) fwrite(chunk, 1, got, out);
        fclose(out);
        return 0;
    }
    return 101;
}
