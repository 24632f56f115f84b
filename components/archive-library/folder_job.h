// Decodes one folder on a worker thread while the extraction writes out
// the items whose bytes are already final: decoding and file writing
// overlap. Only the worker reads the archive stream while it runs; the
// extraction thread meanwhile touches only its callback and output files.
#pragma once
#include "archive.h"
#include "archive_interfaces.h"

class FolderJob : public sevenzip::FolderObserver {
public:
    FolderJob(IInStream* stream, const sevenzip::Archive& archive, int32_t folder);
    FolderJob(const FolderJob&) = delete;
    FolderJob& operator=(const FolderJob&) = delete;
    ~FolderJob() override;  // stops the worker and waits for it

    void Start();
    int32_t Folder() const { return folder_; }
    // Waits until the first `end` bytes are final and returns the block;
    // null (with the reason in `status`) when decoding failed before.
    const uint8_t* WaitFor(uint64_t end, sevenzip::Status& status);

    void Started(const uint8_t* data, size_t size) override;
    bool Decoded(size_t finalBytes) override;

private:
    static DWORD WINAPI Run(void* job);
    void Decode();

    IInStream* stream_;
    const sevenzip::Archive& archive_;
    int32_t folder_;
    HANDLE thread_ = nullptr;
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
    const uint8_t* data_ = nullptr;
    size_t ready_ = 0;
    bool finished_ = false, stop_ = false;
    sevenzip::Status status_ = sevenzip::Status::kOk;
    sevenzip::Buffer output_;
};
