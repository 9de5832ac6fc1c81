// SPDX-License-Identifier: MIT
#pragma once
// An output of a run that must appear whole or not at all. A regular file, new or existing,
// is written to a temporary file beside it and renamed over it by Commit; standard output and
// what is no regular file (a device such as /dev/null, a pipe) are written as streams. The
// first error is kept, with its errno, for the caller's message.

#include <cstdio>
#include <string>
#include <string_view>

#include "whole_file.h"

class TOutputFile {
public:
    TOutputFile() = default;
    ~TOutputFile();  // abandons what was not committed
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Opens `name` for writing; "-" is `standardOutput`. False (with Error() set) when it
    // cannot be opened; nothing is then created. A FIFO waits for its reader here: a signal
    // ends the wait with EINTR.
    bool Open(const std::string& name, std::FILE* standardOutput);
    // Buffered, except that a large block is written at once as it is. False once an error
    // happened; what follows is dropped.
    bool Write(std::string_view text);
    // Flushes; a file is synced and closed, and only its rename is left. False (with Error()
    // set) on failure, and then the temporary file is removed and the old file stays as it was.
    bool Prepare();
    // Prepares if that is not done, then renames a file over its name. False (with Error()
    // set) on failure, as for Prepare.
    bool Commit();
    // Removes the temporary file; the old file stays as it was. A stream is flushed as it is.
    void Abandon() noexcept;

    int Error() const { return Errno; }
    bool IsStream() const { return !Whole.IsOpen(); }
    const std::string& Name() const { return Target; }

private:
    bool Flush();
    bool WriteOut(std::string_view bytes);

    TWholeFile Whole;             // a regular file being replaced
    int Fd = -1;                  // a device or FIFO, written as a stream
    std::FILE* Stream = nullptr;  // standard output
    std::string Target;           // the file replaced (a link's target)
    std::string Buffer;
    int Errno = 0;
    bool Open_ = false;
    bool Prepared = false;
};
