#include "usb/stick_procedures.h"

StickProcedures::StickProcedures(const StickJob& job) : job_(job) {}

StickResult StickProcedures::MakeTwoPartitionStick() { return StickResult::Failure(L"not built yet"); }
StickResult StickProcedures::MakeOnePartitionStick() { return StickResult::Failure(L"not built yet"); }
StickResult StickProcedures::RefreshStick() { return StickResult::Failure(L"not built yet"); }
StickResult StickProcedures::MakeAutomatic() { return StickResult::Failure(L"not built yet"); }
StickResult StickProcedures::BuildStickImage(const std::wstring&) { return StickResult::Failure(L"not built yet"); }

StickResult StickProcedures::Run(StickMode mode) {
    switch (mode) {
    case StickMode::kTwoPartition: return MakeTwoPartitionStick();
    case StickMode::kOnePartition: return MakeOnePartitionStick();
    case StickMode::kRefresh: return RefreshStick();
    case StickMode::kAuto: return MakeAutomatic();
    }
    return StickResult::Failure(L"unknown mode");
}

bool ParseStickMode(const std::wstring& text, StickMode& mode) {
    if (text == L"two-partition") mode = StickMode::kTwoPartition;
    else if (text == L"one-partition") mode = StickMode::kOnePartition;
    else if (text == L"refresh") mode = StickMode::kRefresh;
    else if (text == L"auto") mode = StickMode::kAuto;
    else return false;
    return true;
}
