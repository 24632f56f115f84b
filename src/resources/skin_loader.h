// Entries of the skin archive by name: raw bytes, or a GDI+ picture. Names
// may use either path separator. Safe to call from any thread (the message
// box loads its picture on worker threads).
#pragma once
#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

class CResourceZip;

// Installs the skin archive every lookup reads (the application's, once at
// start-up). The archive stays the caller's and must outlive the lookups;
// until one is installed every lookup finds nothing.
void SetSkinArchive(CResourceZip* archive);

// The entry's bytes in a block from malloc (the caller frees it) and its
// size; null when the archive has no such entry.
unsigned char* LoadSkinEntry(const wchar_t* name, DWORD* size);
// A picture decoded from the entry (the caller deletes it); null when the
// entry is missing or is not a picture.
Gdiplus::Image* LoadSkinImage(const wchar_t* name);
