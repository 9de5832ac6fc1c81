// SPDX-License-Identifier: MIT
#include "merge_inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "plan/scenario_input.h"

namespace {

// Turns the names and lists given to a merge into one flat sequence of files to read. MergeInputs
// first splits every list into names and puts the directly given names ahead of them, then walks
// the joined sequence: a folder is replaced by what FolderParts finds in it, and another name is
// kept without testing that it exists. Both passes share one flag, so standard input is accepted
// once, whether as a list or as a file. The first problem met is returned in place of the files.
bool IsStandardInput(const std::string& name) { return name == "-" || name == "/dev/stdin"; }

// A list of 100,000 names (the most shards there are) fits well within this.
constexpr size_t MaxListBytes = size_t{64} << 20;

// The part-*.json files of `folder`, sorted by name.
TExpected<std::vector<std::string>> FolderParts(const std::string& folder) {
    std::vector<std::string> parts;
    std::error_code error;
    // Opening and stepping both report through `error` instead of throwing, so a folder that fails
    // halfway gives a problem, not a shortened list.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // "part-" and ".json" take 10 characters together, so "part-.json" is left out and
        // "part-1.json" (11) is taken.
        if (name.size() > 10 && name.starts_with("part-") && name.ends_with(".json"))
            parts.push_back(it->path().string());
    }
    if (error) return TProblem{folder + ": cannot read the folder: " + error.message()};
    if (parts.empty()) return TProblem{folder + ": no partial file (part-*.json) in the folder"};
    // A directory is read in no particular order. The sort compares text: part-10.json comes
    // before part-2.json.
    std::sort(parts.begin(), parts.end());
    return parts;
}

}  // namespace

TExpected<std::vector<std::string>> MergeInputs(const std::vector<std::string>& names,
                                                const std::vector<std::string>& lists) {
    std::vector<std::string> files;
    bool standardInput = false;
    const auto takeStandardInput = [&standardInput](const std::string& what) -> TExpected<void> {
        if (standardInput) return TProblem{what + ": standard input is read once, and is given twice"};
        standardInput = true;
        return {};
    };
    for (const std::string& list : lists) {
        if (IsStandardInput(list))
            if (const TExpected<void> once = takeStandardInput("--list " + list); !once) return once.Problem();
        const TExpected<std::string> text = ReadFileBytes(list, MaxListBytes + 1, true);
        if (!text) return TProblem{list + ": " + text.Problem().Message};
        if (text->size() > MaxListBytes)
            return TProblem{list + ": a list of partial files of more than " + std::to_string(MaxListBytes) + " bytes"};
        for (size_t start = 0; start < text->size();) {
            size_t end = text->find('\n', start);
            // A last line without a newline still counts; `start` then passes the size and ends
            // the loop.
            if (end == std::string::npos) end = text->size();
            std::string name = text->substr(start, end - start);
            if (!name.empty() && name.back() == '\r') name.pop_back();
            if (!name.empty()) files.push_back(std::move(name));
            start = end + 1;
        }
    }
    std::vector<std::string> given = std::move(files);
    files.clear();
    // Directly given names go before those of the lists, wherever the lists stood on the command
    // line.
    given.insert(given.begin(), names.begin(), names.end());
    for (const std::string& name : given) {
        struct stat info {};
        // When stat fails the name is kept as a file, so a missing one is not reported here.
        if (!IsStandardInput(name) && ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            TExpected<std::vector<std::string>> parts = FolderParts(name);
            if (!parts) return parts.Problem();
            files.insert(files.end(), parts->begin(), parts->end());
            continue;
        }
        if (IsStandardInput(name))
            if (const TExpected<void> once = takeStandardInput(name); !once) return once.Problem();
        files.push_back(name);
    }
    if (files.empty()) return TProblem{"merge: no partial files given"};
    return files;
}
