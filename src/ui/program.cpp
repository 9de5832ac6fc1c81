// SPDX-License-Identifier: MIT
#include "program.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform_errors.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"

namespace {

TPrinterDevice* Printer = nullptr;
std::function<void()> EndHook;

}  // namespace

TMersenneRandom& ProgramRandom() {
    static TMersenneRandom random(0);
    return random;
}

void CreateForms() {
    // A reference is set as soon as its window exists, so its creation handler can use it.
    Form1 = new TForm1;
    RunHandler([] { Form1->FormCreate(); });
    Form2 = new TForm2;
    Form3 = new TForm3;
    RunHandler([] { Form3->FormCreate(); });
}

void SetProgramPrinter(TPrinterDevice* printer) { Printer = printer; }

TPrinterDevice* ProgramPrinter() { return Printer; }

void EndProgram() {
    if (EndHook) {
        EndHook();
        return;
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // No destructors of windows: they would raise focus and close events after the end.
    std::_Exit(0);
}

void SetEndProgram(std::function<void()> end) { EndHook = std::move(end); }
