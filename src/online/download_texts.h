// The download page's texts made from a runner's figures and codes.
#pragma once
#include <string>

#include "online/download_job.h"

// A stored pattern with one text (%ls) or one number (%d) filled in.
std::wstring FillPattern(const char* pattern, const std::wstring& text);
std::wstring FillPattern(const char* pattern, int number);

// What the user is told when the job ended with kStepFailed and `code`.
std::wstring DownloadFailureText(int code);
// "1.25 MB/s (2 connections)", or the waiting text while nothing arrives.
std::wstring DownloadSpeedText(const DownloadProgress& progress);
// hh:mm:ss left at the current speed, or the waiting text.
std::wstring DownloadTimeLeftText(const DownloadProgress& progress);
