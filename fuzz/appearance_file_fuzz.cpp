// SPDX-License-Identifier: MIT
// The settings file reader on a file holding the input: the slots, font colour, name and
// size it takes and where it stops, against the reading rules restated in memory.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "appearance_file.h"
#include "temp_file.h"
#include "text_reference.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "LoadAppearance: %s\n", what);
    std::abort();
}

size_t CharCount(const std::string& utf8) {
    size_t n = 0;
    for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

struct TExpected {
    TAppearanceRead Read;
    std::string NameLine;  // line 6 as read; the name is at most FontNameMaxChars of it
    std::string Error;
    int ErrorLine = 0;
};

std::optional<int32_t> IntegerLine(TReferenceText& in, TExpected& e) {
    const std::string text = in.ReadLine();
    const std::optional<int32_t> value = IntegerTextValue(text);
    if (!value) {
        e.Error = "'" + text + "' is not a valid integer value";
        e.ErrorLine = in.LastLine();
    }
    return value;
}

TExpected ExpectedLoad(std::string_view text) {
    TExpected e;
    TReferenceText in(text);
    for (int32_t& colour : e.Read.Colours) {
        const std::optional<int32_t> value = in.ReadInteger();
        if (!value) {
            e.Error = InvalidNumericInputMessage;
            e.ErrorLine = in.LastLine();
            return e;
        }
        colour = *value;
        ++e.Read.ColoursRead;
    }
    e.Read.FontColour = IntegerLine(in, e);
    if (!e.Read.FontColour) return e;
    e.NameLine = in.ReadLine();
    e.Read.FontSize = IntegerLine(in, e);
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzTempFile temp("CarData.Ini");
    temp.Write(data, size);
    const TExpected want = ExpectedLoad(std::string_view(reinterpret_cast<const char*>(data), size));

    TWorkFile file;
    TAppearanceRead got;
    std::string error;
    int errorLine = 0;
    try {
        LoadAppearance(file, got, temp.Name());
    } catch (const TFileError& e) {
        error = e.Message();
        errorLine = e.Line;
    }
    if (file.IsOpen()) Fail("file left open");
    // The whole message, a NUL byte of the file included.
    if (error != want.Error) Fail("wrong error message");
    if (errorLine != want.ErrorLine) Fail("error names the wrong line");
    if (got.ColoursRead != want.Read.ColoursRead) Fail("wrong number of colour slots read");
    for (int slot = 0; slot < want.Read.ColoursRead; ++slot)
        if (got.Colours[static_cast<size_t>(slot)] != want.Read.Colours[static_cast<size_t>(slot)])
            Fail("wrong colour slot");
    if (got.FontColour != want.Read.FontColour) Fail("wrong font colour");
    if (got.FontSize != want.Read.FontSize) Fail("wrong font size");
    if (!want.Read.FontColour) {
        if (got.FontName) Fail("font name read after a failed line 5");
    } else if (want.NameLine.empty()) {
        if (got.FontName) Fail("an empty line 6 gave a font name");
    } else {
        if (!got.FontName || want.NameLine.rfind(*got.FontName, 0) != 0) Fail("font name is no start of line 6");
        const size_t keep = std::min(CharCount(want.NameLine), FontNameMaxChars);
        if (CharCount(*got.FontName) != keep) Fail("font name cut at the wrong length");
    }
    // The file could be opened, so it must not have been replaced by the defaults.
    if (temp.Read() != std::string_view(reinterpret_cast<const char*>(data), size)) Fail("settings file changed");
    return 0;
}
