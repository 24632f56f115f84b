/*
 * Builds each boot plan as an ordered list of steps. A PlanWriter appends tool command lines,
 * glued together from the caller's fixed texts and the request's values, along with store-copy
 * steps. Each Build function calls its pieces in the order its kind of entry needs. The entry,
 * system-copy and new-store builders first check the request with IsStoreSafeRequest and return an
 * empty plan when it fails. Steps marked as gates stop the runner on failure, and GateIndex
 * reports the first of them.
 */
#include "core/boot_commands.h"

namespace core {

namespace {

// Blanks in any of their forms: the tool may split on them.
bool IsBlank(wchar_t c) {
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool IsStoreCharacter(wchar_t c) {
    // Any non-ASCII character passes except the blanks listed above. In ASCII only letters,
    // digits, '-', '_' and '.' pass, so a space, comma, brace or quote fails.
    if (c >= 0x80) return !IsBlank(c);
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' ||
           c == L'_' || c == L'.';
}

class PlanWriter {
public:
    PlanWriter(const BootCommandTexts& texts, const BootEntryRequest& request) : t_(texts), r_(request) {}

    void Run(const std::wstring& afterStore, bool gate = false) {
        // Every tool command starts with the store-open text and the store path, so no builder can
        // leave the store argument out.
        plan_.push_back({BootStepKind::kRun, t_.storeOpen + r_.store + afterStore, gate});
    }
    void Copy(const std::wstring& suffix) { plan_.push_back({BootStepKind::kCopyStore, suffix, false}); }

    // Backup of the store before it changes; stores that the INI menu
    // replaces on an MBR disk are left as they are.
    bool StoreIsBackedUp() const { return r_.style == BootStyle::kGpt || !r_.iniBootMenu; }

    // Creation of the options and the entry, up to the gate; an existing
    // store loses an older entry of ours first.
    void Create(bool removeFirst = true) {
        // The new-store plan passes false, because a store it has just created holds no older
        // entry to delete.
        if (removeFirst) {
            Run(t_.deleteObject + r_.entryId);
            Run(t_.deleteObject + r_.optionsId);
        }
        Run(t_.createObject + r_.optionsId + t_.describeOpen + r_.title + t_.optionsDescribeClose);
        // The options name the support file's device: the boot device when the files sit beside
        // the boot manager, otherwise the request's drive.
        Run(t_.setElement + r_.optionsId + (r_.onBootDevice ? t_.sdiBootDevice : t_.sdiDevice + r_.drive));
        Run(t_.setElement + r_.optionsId + t_.sdiPath + InFolder(r_.supportName));
        // This step is the gate, so a failed entry creation stops the settings, timeout, copy and
        // next-boot steps after it.
        Run(t_.createObject + r_.entryId + t_.describeOpen + r_.title + t_.entryDescribeClose, true);
    }

    // The entry's elements after the gate, and its place in the menu.
    void Describe() {
        const std::wstring image =
            (r_.onBootDevice ? t_.bootDevice : r_.drive) + t_.ramdiskClose + InFolder(t_.separator + r_.imageName) + t_.optionsJoin + r_.optionsId;
        const std::wstring entry = t_.setElement + r_.entryId;
        Run(entry + t_.device + image);
        Run(entry + (r_.style == BootStyle::kGpt ? t_.loaderPathGpt : t_.loaderPathMbr));
        Run(entry + t_.osDevice + image);
        // The four fixed settings run in table order, each as a command of its own.
        for (const std::wstring& setting : t_.settings) Run(entry + setting);
        Run(t_.displayOrder + r_.entryId + t_.addLast);
    }

    void NewStore() {
        // Store creation is a gate: if it fails, none of the commands that fill the store run.
        plan_.push_back({BootStepKind::kRun, t_.createStoreOpen + r_.store + t_.createStoreClose, true});
        Run(t_.bootManagerCreate);
        Run(t_.bootManagerDevice);
    }
    void Timeout() { Run(t_.timeout + r_.timeoutText); }
    void Default() { Run(t_.defaultEntry + r_.entryId); }
    void NextBoot() { Run(t_.bootSequence + r_.entryId); }

    // Moves the plan out, so each builder takes it once, as its last step.
    BootPlan Take() { return std::move(plan_); }

private:
    // A name (with its leading separator) in the entry's folder; an image at
    // the root of its drive gets no doubled separator.
    std::wstring InFolder(const std::wstring& name) const {
        // With folder F, a name S + N becomes F + S + N. Without a folder the leading separator is
        // dropped, giving N, and a name without one is kept as it is.
        if (!r_.folder.empty()) return r_.folder + name;
        return name.compare(0, t_.separator.size(), t_.separator) == 0 ? name.substr(t_.separator.size()) : name;
    }

    // Both are references, so the texts and the request must outlive the writer; each builder
    // keeps its writer local.
    const BootCommandTexts& t_;
    const BootEntryRequest& r_;
    BootPlan plan_;
};

}  // namespace

bool IsStoreSafeName(const std::wstring& name) {
    // find_first_not_of fails only when the name is empty or made of dots alone, so ".", ".." and
    // "..." are all refused.
    if (name.find_first_not_of(L'.') == std::wstring::npos) return false;  // empty, "." or ".."
    for (wchar_t c : name)
        if (!IsStoreCharacter(c)) return false;
    return true;
}

bool IsStoreSafeRequest(const BootEntryRequest& request, const std::wstring& separator) {
    if (!IsStoreSafeName(request.imageName)) return false;
    if (request.folder.empty()) return true;
    // A folder cannot be split into parts without a separator, so the request is refused.
    if (separator.empty()) return false;
    for (size_t start = 0;;) {
        const size_t end = request.folder.find(separator, start);
        // Each part between separators must be store-safe on its own, so a doubled, leading or
        // trailing separator leaves an empty part and fails the request.
        if (!IsStoreSafeName(request.folder.substr(start, end == std::wstring::npos ? end : end - start))) return false;
        if (end == std::wstring::npos) return true;
        start = end + separator.size();
    }
}

BootPlan BuildImageEntryPlan(const BootCommandTexts& texts, const BootEntryRequest& request,
                             const std::wstring& doneSuffix) {
    if (!IsStoreSafeRequest(request, texts.separator)) return {};
    PlanWriter writer(texts, request);
    // The backup, named with the request's time suffix, is taken before any command changes the
    // store. The second copy, after the timeout, keeps the finished store.
    if (writer.StoreIsBackedUp()) writer.Copy(request.timeText);
    writer.Create();
    writer.Describe();
    writer.Timeout();
    if (writer.StoreIsBackedUp()) writer.Copy(doneSuffix);
    writer.NextBoot();
    return writer.Take();
}

BootPlan BuildSystemCopyPlan(const BootCommandTexts& texts, const BootEntryRequest& request, bool keepNextBoot,
                             bool reuseIdentifiers) {
    if (!IsStoreSafeRequest(request, texts.separator)) return {};
    PlanWriter writer(texts, request);
    if (writer.StoreIsBackedUp()) writer.Copy(request.timeText);
    writer.Create();
    writer.Describe();
    if (reuseIdentifiers) writer.Timeout();
    if (!keepNextBoot) writer.NextBoot();
    return writer.Take();
}

BootPlan BuildNewStorePlan(const BootCommandTexts& texts, const BootEntryRequest& request) {
    if (!IsStoreSafeRequest(request, texts.separator)) return {};
    PlanWriter writer(texts, request);
    writer.NewStore();
    writer.Create(false);
    writer.Describe();
    writer.Timeout();
    writer.Default();
    return writer.Take();
}

BootPlan BuildDefaultEntryPlan(const BootCommandTexts& texts, const BootEntryRequest& request) {
    // No safety check: only the entry id reaches a command here, and IsStoreSafeRequest does not
    // look at ids.
    PlanWriter writer(texts, request);
    writer.Default();
    return writer.Take();
}

BootPlan BuildRemovalPlan(const BootCommandTexts& texts, const std::wstring& store, const std::wstring& entryId,
                          const std::wstring& optionsId) {
    // A blank request carrying only the store is enough, because Run reads nothing else from it.
    BootEntryRequest request;
    request.store = store;
    PlanWriter writer(texts, request);
    writer.Run(texts.deleteObject + entryId);
    writer.Run(texts.deleteObject + optionsId);
    return writer.Take();
}

int GateIndex(const BootPlan& plan) {
    // A new-store plan has two gates, the store creation at index 0 and the entry creation, and
    // this returns 0.
    for (size_t i = 0; i < plan.size(); ++i)
        if (plan[i].gate) return static_cast<int>(i);
    return -1;
}

}  // namespace core
