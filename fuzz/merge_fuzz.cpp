// SPDX-License-Identifier: MIT
// The merge's reader on one to three crafted partial files: the input is the files' texts,
// each after the separator "\0part\0" (the first may stand without one). Whatever they hold,
// the merge gives a refusal of one line naming a file, or a summary of every pair of the plan
// exactly once; the same files in another order give the same summary.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output/partial_file.h"
#include "output/summary_forms.h"
#include "temp_file.h"

namespace {

constexpr std::string_view Separator("\0part\0", 6);

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "merge: %s\n", what);
    std::abort();
}

std::string Forms(const TSweepSummary& s) { return SummaryText(s) + SummaryJson(s) + SummaryCsv(s); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::array<std::unique_ptr<TFuzzTempFile>, 3> files = {std::make_unique<TFuzzTempFile>("part-1"),
                                                                        std::make_unique<TFuzzTempFile>("part-2"),
                                                                        std::make_unique<TFuzzTempFile>("part-3")};
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with(Separator)) input.remove_prefix(Separator.size());
    std::vector<std::string> names;
    while (names.size() < files.size()) {
        const size_t end = input.find(Separator);
        const std::string_view text = input.substr(0, end);
        files[names.size()]->Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        names.push_back(files[names.size()]->Name());
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + Separator.size());
    }

    const TExpected<TSweepSummary> merged = MergePartials(names);
    if (!merged) {
        const std::string& m = merged.Problem().Message;
        if (m.empty() || m.find('\n') != std::string::npos) Fail("a refusal that is not one line");
        if (m.rfind("/proc/self/fd/", 0) != 0 && m.rfind("merge: ", 0) != 0) Fail("a refusal that names no file");
        return 0;
    }
    if (merged->DaysDone != merged->DaysPlanned || merged->Interrupted) Fail("a summary of some pairs only");
    // In the reverse order of the command line, the same summary.
    const std::vector<std::string> reversed(names.rbegin(), names.rend());
    const TExpected<TSweepSummary> again = MergePartials(reversed);
    if (!again || Forms(*again) != Forms(*merged)) Fail("the order of the files changed the summary");
    return 0;
}
