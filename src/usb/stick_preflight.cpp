/*
 * Checks that a stick job can run. The tools and the running Windows' files must exist, and the
 * required components must be downloaded. The file names bound for store commands must be ones the
 * store tool takes unquoted, and the layout and system image must fit the stick size the guard
 * captured. StickPreflight chains the checks with &&, so the first failure records its reason
 * through steps.Fail and skips the rest. StickComponentSizes feeds the layout calculation with
 * local file sizes, falling back to the catalogue's.
 */
#include "usb/stick_preflight.h"

#include "base/text_store.h"
#include "core/boot_commands.h"
#include "usb/stick_files.h"

namespace {

// The local file's size, or the catalogue's while the file is not there.
double SizeOf(const StickJob& job, const StickRecord& record) {
    // A record that is not present weighs 0 MB in the layout.
    if (!record.Present()) return 0;
    std::wstring folder = job.downloadFolder;
    // A separator is added only when missing; an empty folder stays empty, so the bare file name
    // is asked about.
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    uint64_t bytes = job.machine ? job.machine->FileSize(folder + record.record.fileName) : 0;
    // A local size of 0 (file missing or a folder) falls back to the catalogue's size.
    return core::stick::MegaBytes(bytes ? bytes : record.record.fileSize);
}

bool ToolsPresent(StickSteps& steps) {
    const StickJob& job = steps.Job();
    StickCommands commands(job.workFolder, job.diskNumber);
    const char* tools[] = {lit::kStickPartitioner, lit::kStickBootRecord, lit::kStickTable, lit::kStickArea,
                           lit::kStickImageBuilder, lit::kStickStoreTool, lit::kStickMbrCode};
    std::vector<std::wstring> needed;
    // Each tool name comes from the text store and is turned into its work-folder path by
    // ToolPath.
    for (const char* tool : tools) needed.push_back(commands.ToolPath(GetText(tool)));
    needed.push_back(job.bootFileProgram);
    needed.push_back(job.windowsFolder + GetText(lit::kPreSupportPcat));
    // An empty path counts as missing, for example an unset boot-file program, and the first
    // missing path is named in the failure.
    for (const std::wstring& path : needed)
        if (path.empty() || !job.machine->FileExists(path))
            return steps.Fail(StickFormat(GetText(lit::kStickFailMissingTool), path.c_str()));
    return true;
}

bool ComponentsPresent(StickSteps& steps) {
    const StickSettings& settings = *steps.Job().settings;
    StickFiles files(steps, false);
    auto present = [&](const StickRecord& record) {
        // A component must be listed in the catalogue and also have its local file on disk.
        return record.Present() && steps.Job().machine->FileExists(files.LocalFile(record));
    };
    auto missing = [&](const StickRecord& record) {
        return steps.Fail(StickFormat(GetText(lit::kStickFailMissingComponent), record.record.displayName.c_str()));
    };
    // 0 and 4 always; 1 or 2 (the copy takes the first that is there); C
    // when the catalogue names one; record E when it is required.
    for (size_t i : {size_t{0}, size_t{4}})
        if (!present(settings.components[i])) return missing(settings.components[i]);
    // When neither 1 nor 2 is there, the failure names component 1.
    if (!present(settings.components[1]) && !present(settings.components[2])) return missing(settings.components[1]);
    if (settings.ValidComponent(settings.componentC) &&
        !present(settings.components[static_cast<size_t>(settings.componentC)]))
        return missing(settings.components[static_cast<size_t>(settings.componentC)]);
    if (settings.extra.Present() && settings.extra.required && !present(settings.extra)) return missing(settings.extra);
    return true;
}

// The images a store entry may boot (0, 4 and C) go into store commands
// unquoted: a name the tool would split or read otherwise stops the job
// before the stick is touched.
bool StoreNamesSafe(StickSteps& steps) {
    const StickSettings& settings = *steps.Job().settings;
    std::vector<size_t> entries = {0, 4};
    // Component C is checked only when the catalogue names a valid one.
    if (settings.ValidComponent(settings.componentC)) entries.push_back(static_cast<size_t>(settings.componentC));
    for (size_t i : entries) {
        const std::wstring& name = settings.components[i].record.fileName;
        if (!core::IsStoreSafeName(name))
            return steps.Fail(StickFormat(GetText(lit::kStickFailStoreName), name.c_str()));
    }
    return true;
}

bool LayoutFits(StickSteps& steps, StickMode mode) {
    if (mode == StickMode::kRefresh) return true;  // the refresh checks the stick's own table
    core::stick::LayoutSizes sizes = core::stick::ComputeSizes(StickComponentSizes(steps.Job()));
    // Without a guard, the stick's size is taken as 0.
    uint64_t stickBytes = steps.Job().guard ? steps.Job().guard->Identity().sizeBytes : 0;
    if (!core::stick::MbrReaches(stickBytes))
        return steps.Fail(StickFormat(GetText(lit::kStickFailMbrLimit),
                                      static_cast<unsigned long long>(stickBytes >> 30)));
    // Every mode except the single partition, including the image writer, is measured against the
    // two-partition layout.
    bool two = mode != StickMode::kOnePartition;
    bool fits = two ? core::stick::TwoPartitionFits(sizes, stickBytes) : core::stick::OnePartitionFits(sizes, stickBytes);
    if (fits) return true;
    // The size the user is told is needed is 1 MB, plus the data minimum, plus the whole-megabyte
    // EFI and area sizes (or only the EFI size for one partition).
    unsigned long long needMB = 1ull + core::stick::kMinimumDataMB +
                                (two ? core::stick::WholeMegaBytes(sizes.twoPartitionEfi) +
                                           core::stick::WholeMegaBytes(sizes.twoPartitionArea)
                                     : core::stick::WholeMegaBytes(sizes.onePartitionEfi));
    return steps.Fail(StickFormat(GetText(lit::kStickFailTooSmall), needMB,
                                  static_cast<unsigned long long>(stickBytes >> 20)));
}

// The system image goes to the data partition, which is NTFS when the image
// is larger than FAT32 takes: it must only fit the partition's size.
bool ImageFits(StickSteps& steps, StickMode mode) {
    const StickJob& job = steps.Job();
    if (mode == StickMode::kRefresh || job.systemImageBytes == 0) return true;
    core::stick::LayoutSizes sizes = core::stick::ComputeSizes(StickComponentSizes(job));
    uint64_t stickBytes = job.guard ? job.guard->Identity().sizeBytes : 0;
    // The data partition's size depends on the layout, chosen the same way as in LayoutFits.
    uint64_t dataBytes = core::stick::DataPartitionBytes(sizes, stickBytes, mode != StickMode::kOnePartition);
    // An image exactly the data partition's size still counts as fitting.
    if (job.systemImageBytes <= dataBytes) return true;
    return steps.Fail(StickFormat(GetText(lit::kStickFailLargeImage),
                                  static_cast<unsigned long long>(job.systemImageBytes >> 20),
                                  static_cast<unsigned long long>(dataBytes >> 20)));
}

}  // namespace

core::stick::ComponentSizes StickComponentSizes(const StickJob& job) {
    const StickSettings& settings = *job.settings;
    core::stick::ComponentSizes sizes;
    // Fewer than five components give all-default sizes instead of indexing past the end.
    if (settings.components.size() < 5) return sizes;
    sizes.s0 = SizeOf(job, settings.components[0]);
    sizes.s2 = SizeOf(job, settings.components[2]);
    sizes.s3 = SizeOf(job, settings.components[3]);
    sizes.s4 = SizeOf(job, settings.components[4]);
    if (settings.ValidComponent(settings.componentC))
        sizes.sC = SizeOf(job, settings.components[static_cast<size_t>(settings.componentC)]);
    sizes.sE = SizeOf(job, settings.extra);
    return sizes;
}

bool StickPreflight(StickSteps& steps, StickMode mode) {
    const StickJob& job = steps.Job();
    // This runs before the other checks because they index components up to 4.
    if (job.settings == nullptr || job.settings->components.size() < 5)
        return steps.Fail(GetText(lit::kStickFailTooFewComponents));
    // A later check runs only when every earlier one passed, so the reason shown is always that of
    // the first failure.
    return ToolsPresent(steps) && ComponentsPresent(steps) && StoreNamesSafe(steps) && LayoutFits(steps, mode) && ImageFits(steps, mode);
}
