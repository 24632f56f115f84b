/*
 * Builds GDI fonts: MakeFontRecord fills a record, and the point-size functions convert its height
 * from tenths of a point to screen pixels before creating the font.
 */
#include "framework/gdi_handle.h"

#include <cstdlib>
#include <cwchar>

namespace fw {

namespace {

void CopyFace(LOGFONTW& record, const std::wstring& face) {
    // Copies at most LF_FACESIZE - 1 characters and terminates by hand, cutting a longer face name
    // short.
    wcsncpy(record.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    record.lfFaceName[LF_FACESIZE - 1] = 0;
}

}  // namespace

LOGFONTW MakeFontRecord(int height, const std::wstring& face, bool bold) {
    LOGFONTW record = {};
    record.lfHeight = height;
    record.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    record.lfCharSet = DEFAULT_CHARSET;
    record.lfQuality = CLEARTYPE_QUALITY;
    CopyFace(record, face);
    return record;
}

HFONT CreatePointFontIndirect(const LOGFONTW& record) {
    LOGFONTW font = record;
    HDC dc = GetDC(nullptr);
    // Tenths of a point to device pixels, rounded as MFC does.
    int pixels = MulDiv(GetDeviceCaps(dc, LOGPIXELSY), record.lfHeight, 720);
    ReleaseDC(nullptr, dc);
    // Example: 90 tenths at 96 pixels per inch gives 12, and the negative height asks for a
    // character height of 12 pixels.
    font.lfHeight = -std::abs(pixels);
    return CreateFontIndirectW(&font);
}

HFONT CreatePointFont(int tenthsOfPoint, const std::wstring& face, bool bold, bool italic) {
    LOGFONTW record = MakeFontRecord(tenthsOfPoint, face, bold);
    record.lfItalic = italic ? TRUE : FALSE;
    return CreatePointFontIndirect(record);
}

LOGFONTW FontRecordOf(HFONT font) {
    LOGFONTW record = {};
    if (font) GetObjectW(font, sizeof(record), &record);
    return record;
}

}  // namespace fw
