// SPDX-License-Identifier: MIT
#pragma once
// The appearance settings file: four colours, font colour, font name, font size; one a line, CR LF.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "work_file.h"

// Opened by this relative name, so it lives in the current directory.
inline constexpr const char* AppearanceFileName = "CarData.Ini";

inline constexpr std::array<int32_t, 4> DefaultColours = {16777215, 255, 65280, 16711680};
inline constexpr int32_t DefaultFontColour = 2147483640;
inline constexpr const char* DefaultFontName = "Times New Roman";
inline constexpr int32_t DefaultFontSize = 12;
inline constexpr size_t FontNameMaxChars = 31;  // characters a font keeps of a name

// What LoadAppearance read, as far as it got.
struct TAppearanceRead {
    std::array<int32_t, 4> Colours{};    // colour slots in file order; 0 where not read
    int ColoursRead = 0;                 // slots stored, 0..4
    std::optional<int32_t> FontColour;   // line 5, a TColor
    std::optional<std::string> FontName; // line 6; nullopt when empty (keep the current name); at most 31 chars
    std::optional<int32_t> FontSize;     // line 7, points
    // The file exists but could not be opened: it was left as it is, and the fields hold
    // the defaults to go on with.
    bool FileLeftAlone = false;
};

// Reads the file; when there is none, writes the defaults and opens it again (failures of
// these two are raised). A file that exists but cannot be opened is never replaced: its
// error is raised with `read` holding the defaults and FileLeftAlone set. On any other
// error `read` holds what was read before it.
void LoadAppearance(TWorkFile& file, TAppearanceRead& read, const std::string& fileName = AppearanceFileName);

// Creates or replaces the file with the seven default lines.
void WriteDefaultAppearance(TWorkFile& file, const std::string& fileName = AppearanceFileName);

// Creates or replaces the file with the seven lines. The old file stays whole if this fails.
void SaveAppearance(TWorkFile& file, const std::array<int32_t, 4>& colours, int32_t fontColour,
                    const std::string& fontName, int32_t fontSize, const std::string& fileName = AppearanceFileName);
