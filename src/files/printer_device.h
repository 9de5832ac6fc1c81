// SPDX-License-Identifier: MIT
#pragma once
// The printer as the text channel sees it: a device that takes one print job's text.

#include <string_view>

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
