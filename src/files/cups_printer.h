// SPDX-License-Identifier: MIT
#pragma once
// The default printer through CUPS: each job sent as plain text.

#include <memory>
#include <string_view>

#include "printer_device.h"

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
