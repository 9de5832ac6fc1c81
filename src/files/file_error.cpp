// SPDX-License-Identifier: MIT
#include "file_error.h"

#include <cerrno>
#include <cstring>

// Builds the errors that file, conversion and printer code throws, and turns errno values into
// message texts. The factory functions return the error instead of throwing it, so the caller
// writes the throw. Several errno values share one text: a read-only file system, for example, is
// told as denied access.
TFileError::TFileError(const std::string& message, int line)
    : std::runtime_error(message), Line(line), Text(message) {}

TFileError NotValidIntegerError(const std::string& text, int line) {
    return TFileError("'" + text + "' is not a valid integer value", line);
}

TFileError NotRegularFileError(const std::string& path) { return TFileError("'" + path + "' is not a regular file."); }

TFileError FolderError(const std::string& path) { return TFileError("'" + path + "' is a folder."); }

std::string FileErrorMessage(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
        return FileNotFoundMessage;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return FileAccessDeniedMessage;
    case ENAMETOOLONG:
    case EINVAL:
    case ENOTDIR:
    case EISDIR:
    case ELOOP:
        return InvalidFilenameMessage;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return DiskFullMessage;
    default:
        // A value without a case, such as EIO, gets the C library's own text.
        return std::strerror(errorNumber);
    }
}
