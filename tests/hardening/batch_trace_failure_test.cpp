// SPDX-License-Identifier: MIT
// halvorne-batch against a full disk: a trace that cannot be written whole leaves the
// previous trace as it was and no temporary file beside it. The disk is a small tmpfs in a
// private mount namespace of this test process.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch_main.h"
#include "scratch_mount.h"

using namespace hardening;

TEST(BatchTrace, FullDiskKeepsThePreviousTrace) {
    TFolder folder;
    const std::string why = folder.MountTmpfs(256 * 1024);
    ASSERT_TRUE(why.empty()) << "a private tmpfs is needed: " << why;
    const fs::path trace = folder.Path("trace.csv");
    const std::string previous = "the trace of an earlier run\n";
    WriteBytes(trace, previous);

    char* errData = nullptr;
    size_t errSize = 0;
    std::FILE* out = std::tmpfile();
    std::FILE* err = open_memstream(&errData, &errSize);
    // Some 150 kB of rows a day: ten days do not fit.
    const int status = BatchMain({"--seed", "1", "--replications", "10", "--trace", trace.string(), HALVORNE_EXAMPLE},
                                 out, err, false);
    std::fclose(out);
    std::fclose(err);
    const std::string messages(errData, errSize);
    std::free(errData);

    EXPECT_EQ(status, 1);
    EXPECT_EQ(messages, "halvorne-batch: cannot write the trace to " + trace.string() + ": No space left on device\n");
    EXPECT_EQ(ReadBytes(trace), previous);
    EXPECT_EQ(Names(folder.Dir()), std::vector<std::string>{"trace.csv"});
}
