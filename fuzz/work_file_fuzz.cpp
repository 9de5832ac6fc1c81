// SPDX-License-Identifier: MIT
// The text channel's whole-line and integer reads on a file holding the input, in an
// order taken from the input's first byte, against the reading rules restated in memory.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "temp_file.h"
#include "text_reference.h"
#include "work_file.h"

namespace {

[[noreturn]] void Fail(const char* what, int read) {
    std::fprintf(stderr, "work file, read %d: %s\n", read, what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzTempFile temp("input.txt");
    if (size == 0) return 0;
    // Bit i of the first byte, cycling: 1 = integer read, 0 = whole-line read; 0xFF reads
    // only integers, 0 only lines. The file holds the whole input, that byte included.
    const uint8_t order = data[0];
    temp.Write(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    TWorkFile file;
    TReferenceText expected(text);
    file.OpenRead(temp.Name());
    // Every read consumes at least one byte until the end, then reads give "" or 0.
    const int reads = static_cast<int>(size) + 2;
    for (int r = 0; r < reads; ++r) {
        if ((order >> (r % 8)) & 1) {
            const std::optional<int32_t> want = expected.ReadInteger();
            try {
                const int32_t got = file.ReadInteger();
                if (!want) Fail("integer read accepted a word that is no integer text", r);
                if (got != *want) Fail("integer read gave another value", r);
            } catch (const TFileError& e) {
                if (want) Fail("integer read failed on an integer text", r);
                if (std::string(e.what()) != InvalidNumericInputMessage) Fail("wrong message", r);
                if (e.Line != expected.LastLine()) Fail("error names the wrong line", r);
                break;
            }
        } else {
            if (file.ReadLine() != expected.ReadLine()) Fail("whole-line read gave another text", r);
        }
        if (file.LastReadLine() != expected.LastLine()) Fail("read started on another line", r);
    }
    file.Close();
    if (file.IsOpen()) Fail("channel open after Close", reads);
    return 0;
}
