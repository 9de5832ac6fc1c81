// SPDX-License-Identifier: MIT
#pragma once
// The recent scenario files: one path a line, the latest first, kept beside the settings file.

#include <cstddef>
#include <string>
#include <vector>

#include "work_file.h"

inline constexpr const char* RecentFilesFileName = "CarData.Recent";
inline constexpr size_t MaxRecentFiles = 8;

// The paths in the file, at most MaxRecentFiles, empty lines and repeats dropped. A file that
// is missing or cannot be read gives an empty list: the list is a convenience, never an error.
std::vector<std::string> LoadRecentFiles(TWorkFile& file, const std::string& fileName);

// Replaces the file with `paths`, whole or not at all; a failure is raised.
void SaveRecentFiles(TWorkFile& file, const std::string& fileName, const std::vector<std::string>& paths);

// `path` put first (moved there when it is already on the list), the list cut to MaxRecentFiles.
// A path that no line can hold (empty, or with a line end in it) leaves the list as it is.
void AddRecentFile(std::vector<std::string>& paths, const std::string& path);
void RemoveRecentFile(std::vector<std::string>& paths, const std::string& path);
