// SPDX-License-Identifier: MIT
#pragma once
// A warning display that keeps what it was asked to show.

#include <string>
#include <vector>

#include "input_errors.h"

struct TRecordingDisplay : TWarningDisplay {
    std::vector<std::string> Warnings;
    void ShowWarning(const std::string& text) override { Warnings.push_back(text); }
};

// The messages as a warning lists them, each followed by LF then CR.
inline const std::string kIntegerExpected = "Integer Expected!\n\r";
inline const std::string kFileError = "File Error\n\r";
inline const std::string kRealConverted = "Real Found (Converted).\n\r";
inline const std::string kDataNotSaved = "Data not saved.\n\r";
inline const std::string kLetterFound = "Letter Found!\n\r";
inline const std::string kOutOfRange = "Number out of range!\n\r";
inline const std::string kPercentOver100 = "Percentages cannot add up to more than 100!\n\r";
