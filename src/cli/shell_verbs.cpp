// vevore-cli verbs over the shell helpers: digests, the text cipher,
// version comparison, encoding detection and INI reads.
#include "cli/cli_verbs.h"
#include "base/digest_helper.h"
#include "base/file_utils.h"
#include "base/ini_file.h"
#include "base/text_cipher.h"

namespace {

int RunMd5(const CliArgs& args) {
    DigestHelper helper;
    helper.filePath = args[0];
    // The digest is computed before the checks. An empty result, a missing path or a folder all
    // give exit code 2.
    std::wstring hex = helper.Compute();
    if (hex.empty() || !FileExists(args[0]) || IsFolder(args[0])) {
        CliErr(L"cannot read " + args[0]);
        return 2;
    }
    CliOut(hex);
    return 0;
}

int RunEncrypt(const CliArgs& args) {
    // The usage lists KEY then TEXT, but the helper takes the text first, hence args[1] before
    // args[0]. The same order holds for decrypt.
    CliOut(EncryptToHex(args[1], args[0]));
    return 0;
}

int RunDecrypt(const CliArgs& args) {
    CliOut(DecryptFromHex(args[1], args[0]));
    return 0;
}

int RunVersionCompare(const CliArgs& args) {
    // The comparison result is printed as a signed number, and the exit code is always 0.
    CliOut(std::to_wstring(CompareVersions(args[0].c_str(), args[1].c_str())));
    return 0;
}

int RunDetectEncoding(const CliArgs& args) {
    int code = DetectTextEncoding(args[0]);
    CliOut(std::to_wstring(code));
    // The code is printed even when it is negative; only the exit code shows the failure.
    return code < 0 ? 2 : 0;
}

int RunIniGet(const CliArgs& args) {
    CIni ini(args[0]);
    // The optional fourth argument sets the cipher key before the value is read. A missing key
    // prints an empty line and still exits 0.
    if (args.size() > 3) ini.SetPassword(args[3]);
    ini.SetSection(args[1]);
    CliOut(ini.GetString(args[2], L""));
    return 0;
}

const CliVerbRegistrar kMd5{L"md5", L"FILE", 1, 1, &RunMd5};
const CliVerbRegistrar kEncrypt{L"encrypt", L"KEY TEXT", 2, 2, &RunEncrypt};
const CliVerbRegistrar kDecrypt{L"decrypt", L"KEY HEX", 2, 2, &RunDecrypt};
const CliVerbRegistrar kVersionCompare{L"version-compare", L"A B", 2, 2, &RunVersionCompare};
const CliVerbRegistrar kDetectEncoding{L"detect-encoding", L"FILE", 1, 1, &RunDetectEncoding};
const CliVerbRegistrar kIniGet{L"ini-get", L"FILE SECTION KEY [CIPHERKEY]", 3, 4, &RunIniGet};

}  // namespace
