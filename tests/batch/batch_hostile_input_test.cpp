// SPDX-License-Identifier: MIT
// What a crafted scenario, name or argument can do to halvorne-batch: standard input read
// once with the lines it has, special files refused without waiting, lines without end
// stopped, and outside bytes shown as escapes in messages and the text summary, as valid
// UTF-8 in JSON.

#include <gtest/gtest.h>

#include <filesystem>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <sys/stat.h>
#include <unistd.h>

#include "batch_test_support.h"
#include "printable_text.h"

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Ends the test process should a run block (a FIFO opened, standard input read twice).
class TBlockingAlarm {
public:
    TBlockingAlarm() { ::alarm(60); }
    ~TBlockingAlarm() { ::alarm(0); }
    TBlockingAlarm(const TBlockingAlarm&) = delete;
    TBlockingAlarm& operator=(const TBlockingAlarm&) = delete;
};

}  // namespace

// Standard input is read once, so a message names the line of the file it came through.
TEST(BatchHostileInput, StandardInputIsReadOnceWithItsOwnLines) {
    TBlockingAlarm alarm;
    TTempFolder folder;
    const std::string file = folder.Path("bad.Sim").string();
    std::vector<std::string> lines = ExampleLines();
    lines[22] = "5000";
    WriteScenario(file, lines);
    const TRunResult direct = RunBatchExecutable({"--seed", "1", file});
    ASSERT_EQ(direct.Status, 2);
    const std::string prefix = "halvorne-batch: " + file + ":23: ";
    ASSERT_EQ(direct.Err.rfind(prefix, 0), 0u) << direct.Err;
    for (const std::string name : {"-", "/dev/stdin"}) {
        const TRunResult piped = RunBatchExecutable({"--seed", "1", name}, "cat " + Quoted(file));
        EXPECT_EQ(piped.Status, 2) << name;
        EXPECT_EQ(piped.Err, "halvorne-batch: " + name + ":23: " + direct.Err.substr(prefix.size()));
    }

    // A good scenario through a pipe gives what the file gives.
    const TRunResult fromFile = RunBatchExecutable({"--seed", "7", "--format", "json", ExampleFile()});
    ASSERT_EQ(fromFile.Status, 0) << fromFile.Err;
    for (const std::string name : {"-", "/dev/stdin"}) {
        const TRunResult piped =
            RunBatchExecutable({"--seed", "7", "--format", "json", name}, "cat " + Quoted(ExampleFile()));
        EXPECT_EQ(piped.Status, 0) << piped.Err;
        std::string expected = fromFile.Out;
        expected.replace(expected.find(ExampleFile()), ExampleFile().size(), name);
        EXPECT_EQ(piped.Out, expected);
    }
}

TEST(BatchHostileInput, SpecialFilesAreRefusedWithoutWaiting) {
    TBlockingAlarm alarm;
    TTempFolder folder;
    const std::string fifo = folder.Path("pipe.Sim").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, std::string("/dev/zero")}) {
        const TRunResult r = RunBatchExecutable({"--seed", "1", name});
        EXPECT_EQ(r.Status, 2) << name;
        EXPECT_EQ(r.Err, "halvorne-batch: " + name + ": '" + name + "' is not a regular file.\n");
        EXPECT_EQ(r.Out, "");
    }
    const TRunResult folderRun = RunBatchExecutable({"--seed", "1", folder.Path("").string()});
    EXPECT_EQ(folderRun.Status, 2);
    EXPECT_NE(folderRun.Err.find("' is a folder.\n"), std::string::npos) << folderRun.Err;
}

// Zeros or NUL bytes without end through a pipe, and a file with a 3 MiB line: the read stops
// at its bound and the run ends with status 2, where it used to grow and abort.
TEST(BatchHostileInput, EndlessLinesStopWithTheDocumentedStatus) {
    TBlockingAlarm alarm;
    for (const char* feed : {"tr '\\0' 0 </dev/zero", "cat /dev/zero"}) {
        const TRunResult r = RunBatchExecutable({"--seed", "1", "-"}, feed);
        EXPECT_EQ(r.Status, 2) << feed;
        EXPECT_EQ(r.Err, "halvorne-batch: -:1: a line of more than 1048576 characters; a value has at most 32\n")
            << feed;
    }
    TTempFolder folder;
    const std::string file = folder.Path("long.Sim").string();
    std::vector<std::string> lines = ExampleLines();
    lines[6] = std::string(3 << 20, '0');
    WriteScenario(file, lines);
    const TRunResult longLine = RunBatchExecutable({"--seed", "1", file});
    EXPECT_EQ(longLine.Status, 2);
    // The line is cut where the read stops: it is longer than what was read of it.
    EXPECT_EQ(longLine.Err.rfind("halvorne-batch: " + file + ":7: a line of more than ", 0), 0u) << longLine.Err;
}

TEST(BatchHostileInput, MessagesShowOutsideBytesAsEscapesAndWhole) {
    TTempFolder folder;
    const std::string file = folder.Path("odd\nname\x1b[2J.Sim").string();
    const std::string shownFile = PrintableText(file);
    ASSERT_NE(shownFile.find("odd\\x0Aname\\x1B[2J.Sim"), std::string::npos);
    std::vector<std::string> lines = ExampleLines();
    lines[2] = std::string("8\0<\x1b]0;owned\x07>", 14);
    WriteScenario(file, lines);
    const TRunResult r = RunBatchExecutable({"--seed", "1", file});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, "halvorne-batch: " + shownFile + ":3: '8\\x00<\\x1B]0;owned\\x07>' is not a valid integer value\n");

    // Arguments quoted in usage messages too.
    const TRunResult usage = RunBatchExecutable({"--seed", "1\x1b[31m", ExampleFile()});
    EXPECT_EQ(usage.Status, 2);
    EXPECT_EQ(usage.Err.substr(0, usage.Err.find('\n') + 1),
              "halvorne-batch: --seed needs a whole number from 0 to 4294967295, not '1\\x1B[31m'\n");
}

TEST(BatchHostileInput, SummaryFormsOfAnOddNameStayWhatTheyClaim) {
    TTempFolder folder;
    const std::string name = std::string("a\n\xff\xc0\xaf\xed\xa0\x80 \xc3\xa9\xe2\x82\xac\"\\\x1b\xc2\x9b.Sim");
    const std::string file = folder.Path(name).string();
    WriteScenario(file, ExampleLines());

    const TRunResult text = RunBatchExecutable({"--seed", "1", file});
    ASSERT_EQ(text.Status, 0) << text.Err;
    const std::string firstLine = text.Out.substr(0, text.Out.find('\n'));
    EXPECT_EQ(firstLine, "Scenario:  " + folder.Path("").string() +
                             "a\\x0A\\xFF\\xC0\\xAF\\xED\\xA0\\x80 \xc3\xa9\xe2\x82\xac\"\\\\x1B\\xC2\\x9B.Sim");
    EXPECT_EQ(text.Out.find("Seed:"), firstLine.size() + 1);

    const TRunResult json = RunBatchExecutable({"--seed", "1", "--format", "json", file});
    ASSERT_EQ(json.Status, 0) << json.Err;
    rapidjson::Document document;
    document.Parse<rapidjson::kParseValidateEncodingFlag>(json.Out.c_str());
    ASSERT_FALSE(document.HasParseError()) << rapidjson::GetParseError_En(document.GetParseError()) << " at "
                                           << document.GetErrorOffset();
    // Each byte that is no part of valid UTF-8 became U+FFFD; the valid characters stayed.
    const std::string replaced = "\xef\xbf\xbd";
    EXPECT_EQ(std::string(document["scenario"].GetString(), document["scenario"].GetStringLength()),
              folder.Path("").string() + "a\n" + replaced + replaced + replaced + replaced + replaced + replaced +
                  " \xc3\xa9\xe2\x82\xac\"\\\x1b\xc2\x9b.Sim");
}

TEST(PrintableText, EscapesControlsAndBytesThatAreNoUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain.Sim", "plain.Sim"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
        {"\x1b[31mred\x7f", "\\x1B[31mred\\x7F"},
        {"\xc2\x9b" "c1", "\\xC2\\x9Bc1"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"\xff\xfe", "\\xFF\\xFE"},
        {"\xc0\xaf", "\\xC0\\xAF"},          // overlong
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
        {"\xe2\x82", "\\xE2\\x82"},          // cut short
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(PrintableText(in), out) << out;
}

TEST(PrintableText, JsonLiteralIsValidUtf8WithControlsEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {std::string("\0\n\x1f\x7f", 4), "\"\\u0000\\u000a\\u001f\\u007f\""},
        {"\xc2\x9b", "\"\\u009b\""},
        {"\xc3\xa9\xf0\x9f\x98\x80", "\"\xc3\xa9\xf0\x9f\x98\x80\""},
        {"\xff" "a\xe2\x82", "\"\\ufffda\\ufffd\\ufffd\""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(JsonStringLiteral(in), out);
        rapidjson::Document document;
        document.Parse<rapidjson::kParseValidateEncodingFlag>(JsonStringLiteral(in).c_str());
        EXPECT_FALSE(document.HasParseError()) << out;
    }
}
