// The task file of the pre-boot side: one section, every value enciphered
// with the task key, and an empty marker file on the system drive that
// tells the pre-boot side which partition the task is for.
#include "backup/boot_task.h"

#include "base/file_utils.h"
#include "base/text_cipher.h"
#include "base/text_store.h"

#include <cwchar>
#include <utility>
#include <vector>

namespace {

bool CreateEmptyFile(const std::wstring& path) {
    return WriteWholeFile(path, nullptr, 0);
}

std::wstring CompanionPath(const std::wstring& imagePath) {
    return imagePath.substr(0, imagePath.size() - 4) + GetText(lit::kTaskCompanionSuffix);
}

std::wstring Number(int value) {
    wchar_t text[32];
    swprintf(text, 32, GetText(lit::kTaskNumberFormat), value);
    return text;
}

const wchar_t* YesNo(int flag) { return GetText(flag ? lit::kTaskValueYes : lit::kTaskValueNo); }

// Writes the keys and remembers them, so the file can be read back and
// every value deciphered before it is put where the pre-boot side looks.
class TaskWriter {
public:
    TaskWriter(const std::wstring& path, const wchar_t* section, const std::wstring& key)
        : path_(path), section_(section), key_(key) {}
    void Write(const char* name, const std::wstring& plain) {
        const std::wstring cipher = EncryptToHex(plain, key_);
        if (cipher.empty() && !plain.empty()) failed_ = true;
        if (!WritePrivateProfileStringW(section_.c_str(), GetText(name), cipher.c_str(), path_.c_str()))
            failed_ = true;
        written_.push_back({GetText(name), plain});
    }
    bool ReadsBack() const {
        if (failed_) return false;
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_.c_str());  // flush the profile cache
        for (const auto& [name, plain] : written_) {
            std::vector<wchar_t> value(8192);
            GetPrivateProfileStringW(section_.c_str(), name.c_str(), L"", value.data(),
                                     static_cast<DWORD>(value.size()), path_.c_str());
            if (DecryptFromHex(value.data(), key_) != plain) return false;
        }
        return true;
    }

private:
    std::wstring path_;
    std::wstring section_;
    std::wstring key_;
    std::vector<std::pair<std::wstring, std::wstring>> written_;
    bool failed_ = false;
};

void WriteImagingKeys(TaskWriter& writer, const TaskRequest& request) {
    if (request.variant == TaskRequest::kRestore) {
        writer.Write(lit::kTaskKeyRestore, GetText(lit::kTaskValueYes));
        writer.Write(lit::kTaskKeyRestoreMode, GetText(lit::kTaskValueRestoreMode));
    } else {
        writer.Write(lit::kTaskKeyBackup, GetText(lit::kTaskValueYes));
        // Beside the image to be made: tells the pre-boot side it is ours.
        if (request.imagePath.size() > 4) CreateEmptyFile(CompanionPath(request.imagePath));
    }
    writer.Write(lit::kTaskKeyAfter,
                 GetText(request.firstAfterChoice ? lit::kTaskValueAfterReboot : lit::kTaskValueAfterShutdown));
    writer.Write(lit::kTaskKeyImagePath, request.imagePath.size() > 2 ? request.imagePath.substr(2) : L"");
    writer.Write(lit::kTaskKeyEnd, GetText(lit::kTaskValueEnd));
}

void WriteInstallKeys(TaskWriter& writer, const TaskRequest& request) {
    const int* flags = request.optionFlags;
    writer.Write(lit::kTaskKeyInstall, GetText(lit::kTaskValueYes));
    writer.Write(lit::kTaskKeyFormat, YesNo(flags[0]));
    writer.Write(lit::kTaskKeyDrivers, YesNo(flags[2]));
    if (request.selectionKind != 4) {
        writer.Write(lit::kTaskKeyMode, GetText(lit::kTaskValueModeNormal));
        writer.Write(lit::kTaskKeyAfterInstall, GetText(lit::kTaskValueAfterReboot));
    } else if (flags[3]) {
        writer.Write(lit::kTaskKeyPartition, GetText(lit::kTaskValueYes));
        writer.Write(lit::kTaskKeyLayout, Number(flags[5]));
    } else {
        writer.Write(lit::kTaskKeyPlain, GetText(lit::kTaskValueYes));
    }
    writer.Write(lit::kTaskKeyImageFile, request.imageFileName);
    writer.Write(lit::kTaskKeyEnd, GetText(lit::kTaskValueEnd));
    writer.Write(lit::kTaskKeyImageNumber, Number(request.imageNumber));
}

}  // namespace

std::wstring BootTask::TaskFilePath() const { return in_.imageDir + GetText(lit::kPreSeparator) + in_.taskIniName; }

void BootTask::RemoveMarkers() {
    DeleteFileForced((in_.systemDrive + GetText(lit::kTaskMarkerImaging)).c_str());
    DeleteFileForced((in_.systemDrive + GetText(lit::kTaskMarkerInstall)).c_str());
}

void BootTask::RemoveTaskFile() {
    DeleteFileForced(TaskFilePath().c_str());
    DeleteFileForced((TaskFilePath() + GetText(lit::kTaskTemporarySuffix)).c_str());
    RemoveMarkers();
}

// An earlier task file is replaced, never added to: a stale key of another
// variant could make the pre-boot side restore an old image. The new one is
// written beside it under a temporary name and read back before it takes
// the real name, so the pre-boot side finds a whole task or none.
bool BootTask::WriteTaskFile(const TaskRequest& request) {
    RemoveTaskFile();
    const bool install = request.variant == TaskRequest::kInstall;
    const std::wstring marker = in_.systemDrive + GetText(install ? lit::kTaskMarkerInstall : lit::kTaskMarkerImaging);
    const std::wstring temporary = TaskFilePath() + GetText(lit::kTaskTemporarySuffix);
    DeleteFileForced(temporary.c_str());
    if (!install && request.imagePath.size() > 4) madeFiles_.push_back(CompanionPath(request.imagePath));
    bool written = CreateEmptyFile(marker);
    {
        TaskWriter writer(temporary, GetText(install ? lit::kTaskInstallSection : lit::kTaskImagingSection),
                          in_.taskKey);
        if (install) WriteInstallKeys(writer, request);
        else WriteImagingKeys(writer, request);
        written = written && writer.ReadsBack();
    }
    written = written && SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_HIDDEN) &&
              MoveFileExW(temporary.c_str(), TaskFilePath().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (written) return true;
    DeleteFileForced(temporary.c_str());
    RemoveTaskFile();
    return false;
}
