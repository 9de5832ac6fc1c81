// SPDX-License-Identifier: MIT
#pragma once
// Errors of the file, conversion and printer operations, with the platform's messages.

#include <stdexcept>
#include <string>

// The platform's message texts for file, conversion and printer errors.
inline constexpr const char* FileNotFoundMessage = "File not found";
inline constexpr const char* FileAccessDeniedMessage = "File access denied";
inline constexpr const char* InvalidFilenameMessage = "Invalid filename";
inline constexpr const char* DiskFullMessage = "Disk full";
inline constexpr const char* InvalidNumericInputMessage = "Invalid numeric input";
inline constexpr const char* NoDefaultPrinterMessage = "There is no default printer currently selected";
inline constexpr const char* FileNotOpenForInputMessage = "File not open for input";
inline constexpr const char* FileNotOpenForOutputMessage = "File not open for output";

// An error of a file, conversion or printer operation, carrying the platform's message.
class TFileError : public std::runtime_error {
public:
    explicit TFileError(const std::string& message, int line = 0);

    // The whole message; what() ends at a NUL byte that a quoted line may hold.
    const std::string& Message() const { return Text; }

    int Line = 0;  // 1-based line of the file at which a read failed; 0 when not a read error

private:
    std::string Text;
};

// "'%s' is not a valid integer value" with `text` in place of %s.
TFileError NotValidIntegerError(const std::string& text, int line = 0);
// "'x' is not a regular file." and "'x' is a folder.", with the name as given.
TFileError NotRegularFileError(const std::string& path);
TFileError FolderError(const std::string& path);

// The message for an errno value of a file operation ("File not found", "Disk full", ...).
std::string FileErrorMessage(int errorNumber);
