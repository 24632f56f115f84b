#include "usb/stick_fetch.h"

#include "base/file_utils.h"
#include "base/text_store.h"
#include "online/download_queue.h"
#include "online/download_texts.h"
#include "platform/own_folder.h"

std::vector<std::wstring> MirrorLinks(const StickRecord& record, const std::vector<CFileLinkInfo>& links) {
    std::vector<std::wstring> addresses;
    for (int mirror : record.mirrors) {
        // The catalogue may name a mirror it does not list: that mirror is
        // unusable, the others are still tried.
        const bool inside = mirror >= 0 && static_cast<size_t>(mirror) < links.size();
        addresses.push_back(inside ? links[static_cast<size_t>(mirror)].url : std::wstring());
    }
    return addresses;
}

namespace {

DownloadItem ComponentItem(StickRecord& record, const StickFetchOrder& order, int kind) {
    DownloadItem item;
    record.record.altFolder = order.downloadFolder;  // its local path is in the download folder
    item.record = &record.record;
    item.links = MirrorLinks(record, *order.links);
    item.required = record.required;
    item.kind = kind;
    item.checkFolder = order.downloadFolder;
    return item;
}

}  // namespace

std::vector<DownloadItem> StickFetchItems(const StickFetchOrder& order) {
    std::vector<DownloadItem> items;
    if (!order.settings || !order.links) return items;
    StickSettings& settings = *order.settings;
    if (order.jobKind == 1) {
        // The entry starts component C: it is fetched with B.
        std::vector<int> wanted = {settings.componentB};
        if (settings.componentC != settings.componentB) wanted.push_back(settings.componentC);
        for (int index : wanted)
            if (settings.ValidComponent(index))
                items.push_back(ComponentItem(settings.components[static_cast<size_t>(index)], order, 0));
        return items;
    }
    // Building the image takes what making a stick takes, without the
    // system image.
    if ((order.jobKind != 0 && order.jobKind != 2) || order.fetchNothing) return items;
    // Every listed component (C is one of them): the procedures copy 0 and
    // 1 or 2, write 4 into the area, size the area by 3, and refuse to
    // start without 0, 4 and C.
    for (StickRecord& component : settings.components)
        items.push_back(ComponentItem(component, order, kFetchComponent));
    if (settings.extra.Present()) items.push_back(ComponentItem(settings.extra, order, kFetchComponent));
    if (order.jobKind == 0 && order.withSystemImage && order.systemImage) {
        DownloadItem image;
        image.record = order.systemImage;
        image.links = LinksOf(*order.systemImage, *order.links);
        image.required = settings.imageRequired;
        image.kind = kFetchSystemImage;
        items.push_back(image);
        if (settings.secondPart.Present())
            items.push_back(ComponentItem(settings.secondPart, order, kFetchSecondPart));
    }
    return items;
}

StickFetch::StickFetch(StickFetchSink& sink) : sink_(sink) {
    for (HANDLE& event : imageReady_) event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

StickFetch::~StickFetch() {
    job_.Cancel();
    for (HANDLE event : imageReady_)
        if (event) CloseHandle(event);
}

bool StickFetch::Start(StickFetchOrder order) {
    if (Active() || job_.IsBusy()) return false;
    job_.Join();
    std::vector<DownloadItem> items = StickFetchItems(order);
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A set left over from an earlier fetch must not release this job.
        for (int i = 0; i < 2; ++i) {
            ResetEvent(imageReady_[i]);
            imagePresent_[i] = false;
            imageSettled_[i] = false;
        }
        items_ = items;
        secondPart_ = false;
        for (const DownloadItem& item : items_)
            if (item.kind == kFetchSecondPart) secondPart_ = true;
        active_ = true;
    }
    sink_.OnStatus(1, GetText(lit::kUsbFetchPreparing));
    // The components' folder below the image folder: the engine writes into
    // it but does not make it.
    // What is fetched here goes onto the stick: a folder of ours alone.
    const bool folderReady = order.downloadFolder.empty() || platform::EnsureOwnFolder(order.downloadFolder);
    order.download.folder = order.downloadFolder;
    if (folderReady && job_.Start(order.engine, order.download, std::move(items))) return true;
    std::lock_guard<std::mutex> guard(lock_);
    active_ = false;
    return false;
}

void StickFetch::Stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        active_ = false;
    }
    // Returns when the task and its partial file are gone.
    job_.Cancel();
    ReleaseAll();
}

bool StickFetch::Active() const {
    std::lock_guard<std::mutex> guard(lock_);
    return active_;
}

const DownloadItem* StickFetch::ItemAt(int index) const {
    std::lock_guard<std::mutex> guard(lock_);
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) return nullptr;
    return &items_[static_cast<size_t>(index)];
}

std::wstring StickFetch::NameOf(int index) const {
    const DownloadItem* item = ItemAt(index);
    if (!item || !item->record) return std::wstring();
    const COnlinefileinfo& record = *item->record;
    return record.displayName.empty() ? record.fileName : record.displayName;
}

bool StickFetch::WaitForImage(int kind) {
    const int slot = kind == kFetchSecondPart ? 1 : 0;
    WaitForSingleObject(imageReady_[slot], INFINITE);
    std::lock_guard<std::mutex> guard(lock_);
    return imagePresent_[slot];
}

void StickFetch::Release(int kind, bool present) {
    if (kind != kFetchSystemImage && kind != kFetchSecondPart) return;
    const int slot = kind == kFetchSecondPart ? 1 : 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (imageSettled_[slot]) return;
        imageSettled_[slot] = true;
        imagePresent_[slot] = present;
    }
    SetEvent(imageReady_[slot]);
}

// The fetch is over: whoever still waits for an image goes on without it.
void StickFetch::ReleaseAll() {
    Release(kFetchSystemImage, false);
    Release(kFetchSecondPart, false);
}

void StickFetch::NoteStep(DownloadStep step, int code) {
    const DownloadItem* item = ItemAt(code);
    switch (step) {
    case kStepFileDone:
        if (item) Release(item->kind, true);
        break;
    case kStepSkipped:
        if (item) Release(item->kind, false);
        break;
    case kStepFailed:
    case kStepAllDone: {
        std::lock_guard<std::mutex> guard(lock_);
        active_ = false;
        break;
    }
    default:
        break;
    }
    if (step == kStepFailed || step == kStepAllDone) ReleaseAll();
}

void StickFetch::Steps::OnStep(DownloadStep step, int code) {
    // The events first: a job waiting for the image must not depend on the
    // page's thread to be released.
    fetch_.NoteStep(step, code);
    fetch_.sink_.OnStep(step, code);
}

void StickFetch::Steps::OnProgress(const DownloadProgress& progress) {
    const DownloadItem* item = fetch_.ItemAt(progress.index);
    const int line = item && item->kind != kFetchComponent ? 2 : 1;
    std::wstring text = FillPattern(lit::kUsbFetchDownloadingPattern, fetch_.NameOf(progress.index));
    fetch_.sink_.OnStatus(line, text + FillPattern(lit::kUsbFetchPercentPattern, progress.percent));
}

void StickFetch::Steps::OnChecking(int index) {
    const DownloadItem* item = fetch_.ItemAt(index);
    const int line = item && item->kind != kFetchComponent ? 2 : 1;
    fetch_.sink_.OnStatus(line, FillPattern(lit::kUsbFetchCheckingPattern, fetch_.NameOf(index)));
}

void StickFetch::Steps::OnVerifying(int index) {
    const DownloadItem* item = fetch_.ItemAt(index);
    const int line = item && item->kind != kFetchComponent ? 2 : 1;
    fetch_.sink_.OnStatus(line, FillPattern(lit::kUsbFetchVerifyingPattern, fetch_.NameOf(index)));
}
