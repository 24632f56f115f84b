// Shared helpers of the resource tests: host paths of the build as Wine
// paths, whole-file reads and a fake archive that serves any item list.
#pragma once
#include "../unit/win/test_folder.h"
#include "archive_interfaces.h"

#include <string>
#include <vector>

// "/tmp/x" -> "Z:\tmp\x" (Wine maps the host root to Z:).
inline std::wstring HostPath(const char* path) {
    std::wstring out = L"Z:";
    for (const char* p = path; *p; ++p) out += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    return out;
}

inline std::wstring FixturePath(const wchar_t* name) { return HostPath(VEVORE_7Z_FIXTURES) + L"\\" + name; }

// Serves items with the given paths (empty: no path) and contents, driving
// the callback the way the library does.
class FakeArchive : public IInArchive {
public:
    struct Entry {
        std::wstring path;  // empty: the property is VT_EMPTY
        std::string content;
        bool isFolder = false;
        UINT32 attributes = 0;  // 0: not given
    };
    explicit FakeArchive(std::vector<Entry> entries) : entries_(std::move(entries)) {}
    virtual ~FakeArchive() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the test's stack
    HRESULT STDMETHODCALLTYPE Open(IInStream*, const UINT64*, IArchiveOpenCallback*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetNumberOfItems(UINT32* n) override {
        *n = static_cast<UINT32>(entries_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetProperty(UINT32 index, PROPID id, PROPVARIANT* value) override {
        PropVariantInit(value);
        const Entry& e = entries_[index];
        if (id == kpidPath && !e.path.empty()) {
            value->vt = VT_BSTR;
            value->bstrVal = SysAllocString(e.path.c_str());
        } else if (id == kpidIsDir) {
            value->vt = VT_BOOL;
            value->boolVal = e.isFolder ? VARIANT_TRUE : VARIANT_FALSE;
        } else if (id == kpidAttrib && e.attributes) {
            value->vt = VT_UI4;
            value->ulVal = e.attributes;
        } else if (id == kpidSize) {
            value->vt = VT_UI8;
            value->uhVal.QuadPart = e.content.size();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Extract(const UINT32*, UINT32, INT32, IArchiveExtractCallback* callback) override {
        for (UINT32 i = 0; i < entries_.size(); ++i) {
            ISequentialOutStream* out = nullptr;
            HRESULT hr = callback->GetStream(i, &out, kAskExtract);
            if (hr != S_OK) return hr;
            // As our library does: only items with data are skipped without a stream.
            callback->PrepareOperation(out || entries_[i].content.empty() ? kAskExtract : kAskSkip);
            if (out) {
                UINT32 done = 0;
                out->Write(entries_[i].content.data(), static_cast<UINT32>(entries_[i].content.size()), &done);
                out->Release();
            }
            callback->SetOperationResult(kResultOk);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetArchiveProperty(PROPID, PROPVARIANT*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetNumberOfProperties(UINT32*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetPropertyInfo(UINT32, BSTR*, PROPID*, VARTYPE*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE GetNumberOfArchiveProperties(UINT32*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetArchivePropertyInfo(UINT32, BSTR*, PROPID*, VARTYPE*) override { return E_FAIL; }

private:
    std::vector<Entry> entries_;
    ULONG refs_ = 1;
};
