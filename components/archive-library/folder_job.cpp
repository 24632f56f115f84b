/*
 * Runs DecodeFolder for one folder on a worker thread and shares its progress with the extraction
 * thread under one SRW lock. Started records the output block, Decoded the count of final bytes,
 * and Decode the end status; Decoded and Decode wake any thread sleeping in WaitFor. The
 * destructor raises stop_, which Decoded reports back as false, and then joins the thread.
 */
#include "folder_job.h"

#include "stream_source.h"

FolderJob::FolderJob(IInStream* stream, const sevenzip::Archive& archive, int32_t folder)
    : stream_(stream), archive_(archive), folder_(folder) {}

FolderJob::~FolderJob() {
    // stop_ is set before the join, so every Decoded call the worker makes after this point
    // returns false.
    AcquireSRWLockExclusive(&lock_);
    stop_ = true;
    ReleaseSRWLockExclusive(&lock_);
    if (thread_) {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
}

void FolderJob::Start() {
    thread_ = CreateThread(nullptr, 0, &FolderJob::Run, this, 0, nullptr);
    // Without a thread, decoding runs synchronously, so WaitFor later finds finished_ already set.
    if (!thread_) Decode();  // no second thread: decode right here
}

DWORD WINAPI FolderJob::Run(void* job) {
    static_cast<FolderJob*>(job)->Decode();
    return 0;
}

void FolderJob::Decode() {
    StreamSource source(stream_);
    const sevenzip::Status status =
        sevenzip::DecodeFolder(source, archive_, static_cast<size_t>(folder_), sevenzip::Limits{}, output_, this);
    AcquireSRWLockExclusive(&lock_);
    finished_ = true;
    status_ = status;
    ReleaseSRWLockExclusive(&lock_);
    WakeAllConditionVariable(&changed_);
}

void FolderJob::Started(const uint8_t* data, size_t) {
    AcquireSRWLockExclusive(&lock_);
    data_ = data;
    ReleaseSRWLockExclusive(&lock_);
}

bool FolderJob::Decoded(size_t finalBytes) {
    AcquireSRWLockExclusive(&lock_);
    ready_ = finalBytes;
    const bool stop = stop_;
    ReleaseSRWLockExclusive(&lock_);
    WakeAllConditionVariable(&changed_);
    // Returns false once the destructor has raised stop_.
    return !stop;
}

const uint8_t* FolderJob::WaitFor(uint64_t end, sevenzip::Status& status) {
    AcquireSRWLockExclusive(&lock_);
    while (!finished_ && (ready_ < end || !data_)) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    const bool available = data_ && ready_ >= end && (!finished_ || status_ == sevenzip::Status::kOk);
    // When decoding finished without error but short of `end`, the reason given is kCorruptHeader;
    // a decoding error is passed on as it is.
    status = available ? sevenzip::Status::kOk : finished_ && status_ != sevenzip::Status::kOk ? status_
                                                                                              : sevenzip::Status::kCorruptHeader;
    const uint8_t* data = available ? data_ : nullptr;
    ReleaseSRWLockExclusive(&lock_);
    return data;
}
