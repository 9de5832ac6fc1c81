// SPDX-License-Identifier: MIT
#include "appearance_file.h"

#include <cerrno>

#include <sys/stat.h>

#include "integer_text.h"

namespace {

// Reads and writes the appearance settings as seven text lines through a TWorkFile. Both writers
// end in WriteAppearanceLines, so the line order there must match the order in which
// LoadAppearance reads. LoadAppearance fills the caller's struct field by field, so what was read
// before an error is still there when the exception leaves. When no file exists, it writes the
// defaults and then reads them back like any other file.
int32_t ReadIntegerLine(TWorkFile& file) {
    const std::string text = file.ReadLine();
    const auto value = IntegerTextValue(text);
    if (!value) throw NotValidIntegerError(text, file.LastReadLine());
    return *value;
}

void WriteAppearanceLines(TWorkFile& file, const std::string& fileName, const std::array<int32_t, 4>& colours,
                          int32_t fontColour, const std::string& fontName, int32_t fontSize) {
    TWorkFileGuard guard(file);
    file.OpenWrite(fileName);
    for (const int32_t colour : colours) {
        file.Write(colour);
        file.WriteLine();
    }
    file.Write(fontColour);
    file.WriteLine();
    file.Write(fontName);
    file.WriteLine();
    file.Write(fontSize);
    file.WriteLine();
    file.Close();
}

}  // namespace

void LoadAppearance(TWorkFile& file, TAppearanceRead& read, const std::string& fileName) {
    TWorkFileGuard guard(file);
    try {
        file.OpenRead(fileName);
    } catch (const TFileError&) {
        // Only a missing file gets the defaults; anything of that name (an unreadable file,
        // a folder, a link) is the user's and stays as it is.
        struct stat info {};
        // lstat looks at the name itself, so a link whose target is gone still counts as present.
        // errno is looked at only after lstat has failed; a cause other than ENOENT, such as a
        // folder that may not be searched, also keeps the defaults from being written.
        if (::lstat(fileName.c_str(), &info) == 0 || errno != ENOENT) {
            read.Colours = DefaultColours;
            read.ColoursRead = static_cast<int>(DefaultColours.size());
            read.FontColour = DefaultFontColour;
            read.FontName = DefaultFontName;
            read.FontSize = DefaultFontSize;
            read.FileLeftAlone = true;
            throw;
        }
        WriteDefaultAppearance(file, fileName);
        file.OpenRead(fileName);
    }
    for (int32_t& colour : read.Colours) {
        colour = file.ReadInteger();
        // Counted after the store: when the third colour fails to read, ColoursRead stays at 2.
        ++read.ColoursRead;
    }
    read.FontColour = ReadIntegerLine(file);
    std::string name = file.ReadLine();
    if (!name.empty()) read.FontName = FirstCharacters(name, FontNameMaxChars);
    read.FontSize = ReadIntegerLine(file);
    file.Close();
}

void WriteDefaultAppearance(TWorkFile& file, const std::string& fileName) {
    WriteAppearanceLines(file, fileName, DefaultColours, DefaultFontColour, DefaultFontName, DefaultFontSize);
}

void SaveAppearance(TWorkFile& file, const std::array<int32_t, 4>& colours, int32_t fontColour,
                    const std::string& fontName, int32_t fontSize, const std::string& fileName) {
    WriteAppearanceLines(file, fileName, colours, fontColour, fontName, fontSize);
}
