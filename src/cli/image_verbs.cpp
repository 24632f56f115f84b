// vevore-cli verbs over system images, read by our own readers:
//
//   iso-list ISO
//       One "record=disc" line (the tree read: udf, joliet or iso9660, and
//       the entry count), one "record=entry" line per folder and file
//       (kind, size, path with '\' between folders), and "record=install"
//       naming the Windows installation image when the image has one.
//   wim-info ISO|WIM
//       The header of a .wim, .esd or .swm part ("record=wim": part, parts,
//       image count, compression, solid, boot index; "source" names the file
//       inside an ISO, read in place) and one "record=image" line per image:
//       index, edition id, architecture number and name, total bytes, name.
//
// A file that cannot be read prints "refused<TAB>reason" and exits with 1.
#include "cli/cli_line.h"
#include "cli/cli_verbs.h"
#include "core/disc_image.h"
#include "core/wim_info.h"

#include <filesystem>
#include <string>

namespace {

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
std::wstring Wide(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

int Refuse(const std::wstring& reason) {
    CliOut(L"refused\t" + reason);
    return 1;
}

bool OpenFile(const std::wstring& path, core::FileByteSource& file) {
    return file.Open(std::filesystem::path(path));
}

int RunIsoList(const CliArgs& args) {
    core::FileByteSource file;
    if (!OpenFile(args[0], file)) return Refuse(L"cannot open " + args[0]);
    core::DiscImage image;
    const core::DiscResult result = image.Open(file);
    if (result != core::DiscResult::kOk) return Refuse(Wide(core::DiscResultText(result)));
    CliLine(L"disc")
        .Text(L"format", Wide(core::DiscFormatText(image.Format())))
        .Number(L"entries", static_cast<long long>(image.Entries().size()))
        .Print();
    for (const core::DiscEntry& entry : image.Entries()) {
        CliLine(L"entry")
            .Text(L"kind", entry.folder ? L"folder" : L"file")
            .Number(L"size", static_cast<long long>(entry.size))
            .Text(L"path", Wide(entry.path))
            .Print();
    }
    if (const core::DiscEntry* install = core::FindInstallImage(image))
        CliLine(L"install").Text(L"path", Wide(install->path)).Print();
    return 0;
}

void PrintWim(const core::WimInfo& info, const std::wstring& source) {
    const core::WimHeader& header = info.header;
    CliLine(L"wim")
        .Text(L"source", source)
        .Number(L"part", header.part)
        .Number(L"parts", header.totalParts)
        .Number(L"images", header.imageCount)
        .Text(L"compression", Wide(core::WimCompressionText(header)))
        .Number(L"solid", core::WimIsSolid(header) ? 1 : 0)
        .Number(L"bootIndex", header.bootIndex)
        .Print();
    for (const core::WimImage& image : info.images) {
        CliLine(L"image")
            .Number(L"index", image.index)
            .Text(L"edition", Wide(image.editionId))
            .Number(L"arch", image.architecture)
            .Text(L"archName", Wide(core::WimArchitectureText(image.architecture)))
            .Number(L"totalBytes", static_cast<long long>(image.totalBytes))
            .Text(L"name", Wide(image.name))
            .Print();
    }
}

int ShowWim(core::ByteSource& source, const std::wstring& name) {
    core::WimInfo info;
    const core::WimResult result = core::ReadWimInfo(source, info);
    if (result != core::WimResult::kOk) return Refuse(Wide(core::WimResultText(result)));
    PrintWim(info, name);
    return 0;
}

int RunWimInfo(const CliArgs& args) {
    core::FileByteSource file;
    if (!OpenFile(args[0], file)) return Refuse(L"cannot open " + args[0]);
    if (core::LooksLikeWim(file)) return ShowWim(file, L"");
    core::DiscImage image;
    const core::DiscResult result = image.Open(file);
    if (result == core::DiscResult::kNotAnImage) return Refuse(L"neither a WIM, ESD or SWM file nor an ISO image");
    if (result != core::DiscResult::kOk) return Refuse(Wide(core::DiscResultText(result)));
    const core::DiscEntry* install = core::FindInstallImage(image);
    if (!install) return Refuse(L"the image has no sources\\install.wim, install.esd or install.swm");
    core::DiscFileSource inside(file, *install);
    return ShowWim(inside, Wide(install->path));
}

const CliVerbRegistrar kIsoList{L"iso-list", L"ISO", 1, 1, &RunIsoList};
const CliVerbRegistrar kWimInfo{L"wim-info", L"ISO|WIM", 1, 1, &RunWimInfo};

}  // namespace
