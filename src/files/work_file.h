#pragma once
// The one text channel of the program: text files by name and the default printer.
//
// Each operation opens the channel, reads or writes it completely and closes it.
// A file opened for writing is written beside its target and only replaces the
// target when Close succeeds, so a failed save leaves the old file whole.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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

    int Line = 0;  // 1-based line of the file at which a read failed; 0 when not a read error
};

// "'%s' is not a valid integer value" with `text` in place of %s.
TFileError NotValidIntegerError(const std::string& text, int line = 0);

// The message for an errno value of a file operation ("File not found", "Disk full", ...).
std::string FileErrorMessage(int errorNumber);

// A print job sink. The channel starts a job, sends the text in order and ends it.
class TPrinterDevice {
public:
    virtual ~TPrinterDevice() = default;
    // Throws TFileError(NoDefaultPrinterMessage) when there is no default destination.
    virtual void StartJob() = 0;
    virtual void Write(std::string_view bytes) = 0;
    // Releases the job to the printer.
    virtual void EndJob() = 0;
    // Drops the job; never throws.
    virtual void CancelJob() = 0;
};

// The system's default printer through CUPS. The job is sent as text/plain, so the
// CUPS text filter lays out tabs, line ends and pages.
class TCupsPrinter final : public TPrinterDevice {
public:
    TCupsPrinter();
    ~TCupsPrinter() override;
    TCupsPrinter(const TCupsPrinter&) = delete;
    TCupsPrinter& operator=(const TCupsPrinter&) = delete;

    void StartJob() override;
    void Write(std::string_view bytes) override;
    void EndJob() override;
    void CancelJob() override;

private:
    struct TJob;
    std::unique_ptr<TJob> Job;
};

// The steps of a save at which a test can inject a failure.
enum class TWriteStep { CreateTemporary, Write, Sync, Rename };

class TWorkFile {
public:
    // `printer` nullptr: an owned TCupsPrinter is made when the printer is first opened.
    explicit TWorkFile(TPrinterDevice* printer = nullptr);
    ~TWorkFile();  // aborts whatever is still open
    TWorkFile(const TWorkFile&) = delete;
    TWorkFile& operator=(const TWorkFile&) = delete;

    // Opening aborts whatever the channel still had open.
    void OpenRead(const std::string& path);
    // Create or replace. The text goes to a temporary file in the same folder, which
    // Close renames over `path`. A symbolic link is followed: its target is replaced.
    void OpenWrite(const std::string& path);
    // Starts a job on the printer device.
    void OpenPrinter();

    // The characters up to the line end (LF or CR LF; a lone CR is dropped), then the
    // line end is passed over. Empty at the end of the file, without error.
    std::string ReadLine();
    // Passes over every character of code 32 or less, line ends included; 0 at the end
    // of the file. Otherwise the word up to the next such character (at most 32
    // characters) read as an integer text, else TFileError(InvalidNumericInputMessage);
    // then the rest of that line and its line end are passed over.
    int32_t ReadInteger();
    // 1-based line on which the last ReadLine or ReadInteger started; kept after Close.
    int LastReadLine() const { return LastLine; }

    void Write(std::string_view text);
    void Write(char c);
    void Write(int32_t value);  // plain decimal
    void WriteLine();           // CR LF

    // Ends the operation: a written file replaces its target, a print job is released.
    // On failure the channel is closed (a temporary file removed) and the error raised.
    void Close();
    // Closes without committing: a temporary file is removed, a print job cancelled. Never throws.
    void Abort() noexcept;
    bool IsOpen() const;

    // Test hook: called before each step of a save; a non-zero errno fails that step.
    using TFaultHook = std::function<int(TWriteStep step)>;
    void SetFaultHook(TFaultHook hook) { FaultHook = std::move(hook); }

private:
    enum class TMode { Closed, Reading, Writing, Printing };

    int PeekChar();  // next byte as 0..255, -1 at the end of the file
    int GetChar();
    void FillBuffer();
    void RequireReading() const;
    void RequireOutput() const;
    void FlushOutput();
    void FailWrite(int errorNumber);  // aborts and throws
    int Fault(TWriteStep step) const;

    TMode Mode = TMode::Closed;
    int Fd = -1;
    std::string Path;           // the file given to OpenRead / OpenWrite
    std::string TargetPath;     // the file a save replaces
    std::string TemporaryPath;  // empty when writing straight into a device
    std::string InBuffer;
    size_t InPos = 0;
    bool AtEnd = false;
    int CurrentLine = 1;
    int LastLine = 0;
    std::string OutBuffer;
    TPrinterDevice* Printer = nullptr;
    std::unique_ptr<TPrinterDevice> OwnedPrinter;
    TFaultHook FaultHook;
};

// Aborts the channel when it leaves scope still open, so an error never leaves a file open.
class TWorkFileGuard {
public:
    explicit TWorkFileGuard(TWorkFile& file) : File(file) {}
    ~TWorkFileGuard() { if (File.IsOpen()) File.Abort(); }
    TWorkFileGuard(const TWorkFileGuard&) = delete;
    TWorkFileGuard& operator=(const TWorkFileGuard&) = delete;

private:
    TWorkFile& File;
};
