// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "strict_scenario.h"

namespace {

// Checks the strict scenario reader on the bytes of a whole file held in memory. The tests take
// the example scenario as bare lines, change a line or the line ends, join them back into one text
// and pass it to ReadStrictScenario. One test looks at values that were read, the other at the
// exact line number and message of a refusal.
std::vector<std::string> ExampleLines() {
    std::ifstream in(HALVORNE_EXAMPLE_SCENARIO, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // getline cuts at the line feed only, so the CR of a CRLF end is still there and would be
        // doubled when Joined adds its own.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string out;
    for (const std::string& l : lines) out += l + end;
    return out;
}

// Folds both outcomes into one text, so that accepted and refused input can share a table:
// "(read)", or the line counted from 1 and the message.
std::string Problem(const std::string& bytes) {
    TSimParams params;
    TDaySchedule schedule{};
    const TExpected<void> read = ReadStrictScenario(bytes, params, schedule);
    return read ? "(read)" : std::to_string(read.Problem().Line) + ": " + read.Problem().Message;
}

}  // namespace

TEST(StrictScenario, ReadsTheExampleInEveryLineEndForm) {
    const std::vector<std::string> lines = ExampleLines();
    ASSERT_EQ(lines.size(), 54u);
    std::string mixed;
    // Indexes 0, 3, 6 and so on get CRLF, the others a bare LF.
    for (size_t i = 0; i < lines.size(); ++i) mixed += lines[i] + (i % 3 ? "\n" : "\r\n");
    std::string noLastEnd = Joined(lines);
    // Cuts the final CRLF, two bytes, so the last value stops at the end of the file.
    noLastEnd.resize(noLastEnd.size() - 2);
    for (const std::string& bytes : {Joined(lines), Joined(lines, "\n"), mixed, noLastEnd}) {
        TSimParams params;
        TDaySchedule schedule{};
        ASSERT_TRUE(ReadStrictScenario(bytes, params, schedule));
        EXPECT_EQ(params.LorryPercent, 10);
        EXPECT_EQ(params.RoadLength, 1000);
        EXPECT_EQ(params.CrossingTime, 3);
        EXPECT_EQ(schedule[0].Cars, 12);
        EXPECT_EQ(schedule[0].People, 2);
        EXPECT_EQ(schedule[23].People, 3);
    }
    // Integer texts as the program reads them: a leading blank, a sign, hexadecimal.
    std::vector<std::string> forms = lines;
    // Six parameters come first, so indexes 6 and 7 are the cars and people of hour 0; $C is 12.
    forms[0] = " 10";
    forms[6] = "$C";
    forms[7] = "+2";
    TSimParams params;
    TDaySchedule schedule{};
    ASSERT_TRUE(ReadStrictScenario(Joined(forms), params, schedule));
    EXPECT_EQ(params.LorryPercent, 10);
    EXPECT_EQ(schedule[0].Cars, 12);
    EXPECT_EQ(schedule[0].People, 2);
}

TEST(StrictScenario, RefusesEveryFileThatIsNotExactlyFiftyFourValues) {
    const std::vector<std::string> lines = ExampleLines();
    const auto with = [&](size_t index, const std::string& text) {
        std::vector<std::string> l = lines;
        l[index] = text;
        return Joined(l);
    };
    std::vector<std::string> missingSeventh = lines;
    missingSeventh.erase(missingSeventh.begin() + 6);
    std::vector<std::string> longer = lines;
    longer.push_back("0");
    const std::pair<std::string, std::string> cases[] = {
        {Joined(missingSeventh), "54: missing: the file ends after line 53, a scenario file has 54 lines"},
        {Joined({lines.begin(), lines.begin() + 6}), "7: missing: the file ends after line 6, a scenario file has 54 lines"},
        {"", "1: missing: the file ends after line 0, a scenario file has 54 lines"},
        {Joined(longer), "55: more than the 54 lines of a scenario file"},
        {Joined(lines) + "\r\n", "55: more than the 54 lines of a scenario file"},
        {with(6, "12 abc"), "7: '12 abc' is not a valid integer value"},
        {with(8, "12 34"), "9: '12 34' is not a valid integer value"},
        {with(2, "80 "), "3: '80 ' is not a valid integer value"},
        {with(9, ""), "10: '' is not a valid integer value"},
        {with(9, "\t5"), "10: '\\x095' is not a valid integer value"},
        {with(9, "5\x1b[2J"), "10: '5\\x1B[2J' is not a valid integer value"},
        {with(9, std::string(33, '1')), "10: a line of 33 characters; a value has at most 32"},
        {with(9, std::string(31, ' ') + "1"), "(read)"},
        {"\xEF\xBB\xBF" + Joined(lines), "1: the file begins with a UTF-8 byte-order mark; save it as plain text without one"},
    };
    for (const auto& [bytes, message] : cases) EXPECT_EQ(Problem(bytes), message);
    // Line ends of CR alone are no line ends: one long line.
    const std::string crOnly = Joined(lines, "\r");
    // With no line feed, the length counts every byte, CRs included.
    EXPECT_EQ(Problem(crOnly), "1: a line of " + std::to_string(crOnly.size()) + " characters; a value has at most 32");
}
