// SPDX-License-Identifier: MIT
#include "recent_files.h"

#include <algorithm>

namespace {

// Keeps a short list of paths, newest first, in memory and in a file of one path a line. Adding
// and removing change only the vector, so a change lasts beyond the run only once SaveRecentFiles
// is called. Storable guards the way into the list, not the way out to the file.
bool Storable(const std::string& path) {
    return !path.empty() && path.size() <= MaxLineLength && path.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

std::vector<std::string> LoadRecentFiles(TWorkFile& file, const std::string& fileName) {
    std::vector<std::string> paths;
    TWorkFileGuard guard(file);
    try {
        file.OpenRead(fileName);
        // A file of nothing but line ends ends the read too: at most this many lines are looked at.
        for (size_t line = 0; line < 4 * MaxRecentFiles && paths.size() < MaxRecentFiles; ++line) {
            const std::string path = file.ReadLine();
            if (path.empty()) continue;
            if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
        }
        file.Close();
    } catch (const TFileError&) {
        // Paths read before the failure are dropped too, so a partial list is never returned.
        return {};
    }
    return paths;
}

void SaveRecentFiles(TWorkFile& file, const std::string& fileName, const std::vector<std::string>& paths) {
    TWorkFileGuard guard(file);
    file.OpenWrite(fileName);
    for (const std::string& path : paths) {
        file.Write(path);
        file.WriteLine();
    }
    file.Close();
}

void AddRecentFile(std::vector<std::string>& paths, const std::string& path) {
    if (!Storable(path)) return;
    RemoveRecentFile(paths, path);
    paths.insert(paths.begin(), path);
    // The cut comes after the insert, so a ninth path pushes out the oldest and not itself.
    if (paths.size() > MaxRecentFiles) paths.resize(MaxRecentFiles);
}

void RemoveRecentFile(std::vector<std::string>& paths, const std::string& path) {
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
}
