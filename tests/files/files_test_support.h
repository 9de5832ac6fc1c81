// SPDX-License-Identifier: MIT
#pragma once
// A scratch folder per test and small file helpers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "unprivileged.h"
#include "work_file.h"

class TScratchFolder {
public:
    TScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "halvorne-files-XXXXXX").string();
        Folder = ::mkdtemp(pattern.data());
    }
    ~TScratchFolder() {
        std::error_code ignored;
        std::filesystem::permissions(Folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(Folder, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    std::string Path(const std::string& name) const { return (Folder / name).string(); }
    const std::filesystem::path& Root() const { return Folder; }

    // Names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path Folder;
};

// Runs `body` in a forked child as a user that permissions bind (nobody, when the tests run as
// root), with `folder` handed over to that user. Failures inside fail the test.
inline void AsUnprivileged(const TScratchFolder& folder, const std::function<void()>& body) {
    unprivileged::HandOver(folder.Root());
    const int status = unprivileged::RunInChild([&] {
        try {
            body();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "unexpected error: " << e.what();
        }
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "the unprivileged part failed (its messages are above)";
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Lines joined with CR LF, each line ended.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// Collects the print jobs it is given.
class TCapturingPrinter final : public TPrinterDevice {
public:
    void StartJob() override {
        if (NoDefault) throw TFileError(NoDefaultPrinterMessage);
        Current.clear();
        Started = true;
    }
    void Write(std::string_view bytes) override { Current.append(bytes); }
    void EndJob() override {
        Jobs.push_back(Current);
        Started = false;
    }
    void CancelJob() override {
        ++Cancelled;
        Started = false;
    }

    bool NoDefault = false;
    bool Started = false;
    int Cancelled = 0;
    std::string Current;
    std::vector<std::string> Jobs;
};
