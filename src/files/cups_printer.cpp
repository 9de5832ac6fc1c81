// SPDX-License-Identifier: MIT
#include <cups/cups.h>

#include "cups_printer.h"
#include "file_error.h"

// The job is collected while it is written and handed to CUPS in one piece when it
// ends, so a job that is abandoned halfway never reaches the printer.
struct TCupsPrinter::TJob {
    cups_dest_t* Dest = nullptr;
    std::string Text;

    TJob() = default;
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;
    ~TJob() {
        // Frees the one destination that StartJob got from cupsGetNamedDest; Dest is null until
        // StartJob has stored it.
        if (Dest) cupsFreeDests(1, Dest);
    }
};

namespace {

[[noreturn]] void ThrowCupsError() {
    const char* message = cupsLastErrorString();
    throw TFileError(message && *message ? message : "The print job could not be sent");
}

}  // namespace

TCupsPrinter::TCupsPrinter() = default;
TCupsPrinter::~TCupsPrinter() = default;

void TCupsPrinter::StartJob() {
    // An earlier job is dropped first, so when no destination is found Job stays null and a
    // following Write or EndJob throws.
    Job.reset();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) throw TFileError(NoDefaultPrinterMessage);
    Job = std::make_unique<TJob>();
    Job->Dest = dest;
}

void TCupsPrinter::Write(std::string_view bytes) {
    if (!Job) throw TFileError(FileNotOpenForOutputMessage);
    Job->Text.append(bytes);
}

void TCupsPrinter::EndJob() {
    if (!Job) throw TFileError(FileNotOpenForOutputMessage);
    // Taking the job out of the member leaves Job null on every way out, also when a step below
    // throws. The text and the destination are then freed, and a second EndJob is refused.
    const std::unique_ptr<TJob> job = std::move(Job);

    http_t* http = CUPS_HTTP_DEFAULT;
    cups_dinfo_t* info = cupsCopyDestInfo(http, job->Dest);
    if (!info) ThrowCupsError();
    // Frees info on each return and throw below. Being declared after job, it is destroyed first,
    // while the destination still exists.
    struct TInfoGuard {
        explicit TInfoGuard(cups_dinfo_t* info) : Info(info) {}
        TInfoGuard(const TInfoGuard&) = delete;
        TInfoGuard& operator=(const TInfoGuard&) = delete;
        ~TInfoGuard() { cupsFreeDestInfo(Info); }
        cups_dinfo_t* Info;
    } infoGuard{info};

    int jobId = 0;
    // IPP error codes start at this value, so success codes with remarks, such as ignored
    // attributes, still count as a created job.
    if (cupsCreateDestJob(http, job->Dest, info, &jobId, nullptr, 0, nullptr) >= IPP_STATUS_ERROR_BAD_REQUEST)
        ThrowCupsError();
    // The last argument marks this as the job's only and final document.
    if (cupsStartDestDocument(http, job->Dest, info, jobId, nullptr, CUPS_FORMAT_TEXT, 0, nullptr, 1) !=
        HTTP_STATUS_CONTINUE) {
        cupsCancelDestJob(http, job->Dest, jobId);
        ThrowCupsError();
    }
    if (cupsWriteRequestData(http, job->Text.data(), job->Text.size()) != HTTP_STATUS_CONTINUE) {
        // The document request is still open on the connection here, so it is finished before the
        // cancel request is sent.
        cupsFinishDestDocument(http, job->Dest, info);
        cupsCancelDestJob(http, job->Dest, jobId);
        ThrowCupsError();
    }
    if (cupsFinishDestDocument(http, job->Dest, info) >= IPP_STATUS_ERROR_BAD_REQUEST) ThrowCupsError();
}

void TCupsPrinter::CancelJob() { Job.reset(); }
