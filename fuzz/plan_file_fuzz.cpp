// SPDX-License-Identifier: MIT
// The plan file's reader on any bytes. Whatever they hold, a refusal is one line as
// halvorne-batch prints it, with the line of the file it concerns; an accepted plan, written
// back, reads as the same plan and is written the same way again.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plan/plan_file.h"
#include "printable_text.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "plan file: %s\n", what);
    std::abort();
}

bool SamePlan(const TPlanFile& a, const TPlanFile& b) {
    return a.FormatVersion == b.FormatVersion && a.ProgramVersion == b.ProgramVersion && a.Scenario == b.Scenario &&
           a.Options == b.Options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const TExpected<TPlanFile> plan = ParsePlanFile(input);
    if (!plan) {
        const TProblem& p = plan.Problem();
        const std::string shown = PrintableText(p.Message);
        if (shown.empty() || shown.find_first_of("\r\n") != std::string::npos) Fail("a refusal that is not one line");
        const auto lines = static_cast<int>(std::count(input.begin(), input.end(), '\n')) + 1;
        if (p.Line < 0 || p.Line > lines) Fail("a refusal naming a line the file does not have");
        return 0;
    }
    for (const TPlanOption& o : plan->Options) {
        if (!o.Name.starts_with("--") || o.Name.size() < 3) Fail("an option without its name");
        if (o.Kind == TPlanOption::TKind::Text && o.Values.empty()) Fail("a text option without a value");
        if (o.Kind == TPlanOption::TKind::Input && o.Inputs.empty()) Fail("a file option without a file");
        if (o.Line < 1) Fail("an option read without its line");
    }
    const std::string text = PlanFileText(*plan);
    const TExpected<TPlanFile> back = ParsePlanFile(text);
    if (!back) Fail("a plan written back is refused");
    if (!SamePlan(*plan, *back)) Fail("a plan written back reads as another plan");
    if (PlanFileText(*back) != text) Fail("a plan is written two ways");
    return 0;
}
