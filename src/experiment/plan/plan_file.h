// SPDX-License-Identifier: MIT
#pragma once
// A plan file: a run written down as it was asked, to be run again (halvorne-batch --plan, the
// Experiment window's Open Plan). It is JSON a person can read and edit:
//
//   {
//     "format": "halvorne-batch plan",
//     "format_version": 1,
//     "program_version": "1.0.0",
//     "scenario": {"name": "examples/example.Sim", "path": "example.Sim", "sha256": "..."},
//     "options": {
//       "seed": "42",
//       "replications": "20",
//       "vary": ["CrossingTime=3:6:1"],
//       "by-hour": true,
//       "days": "days.csv"
//     }
//   }
//
// Every option stands under its name without "--": a flag as true, a value as a text (a whole
// number may stand as a JSON number), an option given more than once as a list of its values in
// order, and a file the run reads (a design table) as {"name", "path", "sha256"} as the scenario
// is. "name" is the file as it was given, which summaries show; "path" is where it is read,
// relative to the plan file's folder unless it begins with "/". The plan knows nothing of what
// each option means: the program that reads it holds each to the option's rules.

#include <string>
#include <string_view>
#include <vector>

#include "expected.h"

inline constexpr int PlanFormatVersion = 1;
// A plan is a few kB (a long --vary list some hundred kB); anything far beyond is refused.
inline constexpr size_t MaxPlanBytes = size_t{16} << 20;

// A file a plan reads: the scenario, or the file of an option such as --points.
struct TPlanInput {
    std::string Name;    // as it was given: summaries and partial files name it so
    std::string Path;    // where it is read: relative to the plan file's folder, absolute, or "-"
    std::string Sha256;  // of its bytes when the plan was saved
    bool operator==(const TPlanInput&) const = default;
};

// One option of a plan and what it was given, in order.
struct TPlanOption {
    enum class TKind { Flag, Text, Input };
    std::string Name;  // "--vary"
    TKind Kind = TKind::Text;
    std::vector<std::string> Values;  // a Text option's values, one for each time it was given
    std::vector<TPlanInput> Inputs;   // an Input option's files, likewise
    int Line = 0;                     // where it stands in the file read; 0 for one made here
    bool operator==(const TPlanOption& o) const {
        return Name == o.Name && Kind == o.Kind && Values == o.Values && Inputs == o.Inputs;
    }
};

struct TPlanFile {
    int FormatVersion = PlanFormatVersion;
    std::string ProgramVersion;
    TPlanInput Scenario;
    std::vector<TPlanOption> Options;  // in the order given, each name once
};

// The plan's text, ending in a line end.
std::string PlanFileText(const TPlanFile& plan);

// Reads a plan's text. A problem says what is wrong without the file's name; its Line is the
// line it concerns (0 for the file as a whole).
TExpected<TPlanFile> ParsePlanFile(std::string_view bytes);

// Reads the plan file `name` (a regular file).
TExpected<TPlanFile> ReadPlanFile(const std::string& name);

// Where a plan saved as `planFile` records `file`: its path relative to the plan's folder when it
// lies below it, else its absolute path; standard input ("-", /dev/stdin) as it is.
std::string PlanPath(const std::string& file, const std::string& planFile);

// The file a plan read from `planFile` means by `path`.
std::string ResolvedPlanPath(const std::string& path, const std::string& planFile);
