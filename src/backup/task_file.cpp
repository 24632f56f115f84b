// The task file of the pre-boot side: one section, every value enciphered
// with the task key, and an empty marker file on the system drive that
// tells the pre-boot side which partition the task is for.
#include "backup/boot_task.h"

#include "base/file_utils.h"
#include "base/ini_file.h"
#include "base/text_cipher.h"
#include "base/text_store.h"

#include <cwchar>

namespace {

void CreateEmptyFile(const std::wstring& path) {
    WriteWholeFile(path, nullptr, 0);
}

std::wstring Number(int value) {
    wchar_t text[32];
    swprintf(text, 32, GetText(lit::kTaskNumberFormat), value);
    return text;
}

const wchar_t* YesNo(int flag) { return GetText(flag ? lit::kTaskValueYes : lit::kTaskValueNo); }

class TaskWriter {
public:
    TaskWriter(const std::wstring& path, const wchar_t* section, const std::wstring& key) : ini_(path), key_(key) {
        ini_.SetSection(section);
    }
    void Write(const char* name, const std::wstring& plain) { ini_.WriteString(GetText(name), EncryptToHex(plain, key_)); }

private:
    CIni ini_;
    std::wstring key_;
};

void WriteImagingKeys(TaskWriter& writer, const TaskRequest& request) {
    if (request.variant == TaskRequest::kRestore) {
        writer.Write(lit::kTaskKeyRestore, GetText(lit::kTaskValueYes));
        writer.Write(lit::kTaskKeyRestoreMode, GetText(lit::kTaskValueRestoreMode));
    } else {
        writer.Write(lit::kTaskKeyBackup, GetText(lit::kTaskValueYes));
        // Beside the image to be made: tells the pre-boot side it is ours.
        if (request.imagePath.size() > 4)
            CreateEmptyFile(request.imagePath.substr(0, request.imagePath.size() - 4) +
                            GetText(lit::kTaskCompanionSuffix));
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
    RemoveMarkers();
}

// An earlier task file is replaced, never added to: a stale key of another
// variant could make the pre-boot side restore an old image.
void BootTask::WriteTaskFile(const TaskRequest& request) {
    RemoveTaskFile();
    const bool install = request.variant == TaskRequest::kInstall;
    CreateEmptyFile(in_.systemDrive + GetText(install ? lit::kTaskMarkerInstall : lit::kTaskMarkerImaging));
    TaskWriter writer(TaskFilePath(), GetText(install ? lit::kTaskInstallSection : lit::kTaskImagingSection),
                      in_.taskKey);
    if (install) WriteInstallKeys(writer, request);
    else WriteImagingKeys(writer, request);
    SetFileAttributesW(TaskFilePath().c_str(), FILE_ATTRIBUTE_HIDDEN);
}
