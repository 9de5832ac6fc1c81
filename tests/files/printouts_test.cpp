// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "files_test_support.h"
#include "printouts.h"

namespace {

// Checks the exact text of the two printouts, the demand table and the statistics, and what
// happens when printing fails. Each test gives a work file a fake printer device, prints through
// it and looks at the job the device collected. A good print makes exactly one job; an error
// reaches the caller, and the work file is closed in both cases.
TEST(PrintoutsTest, DemandTable) {
    TDaySchedule schedule{};
    // An entry holds people first and cars second, so hour 7 starts as {7, 70}.
    for (size_t h = 0; h < schedule.size(); ++h) schedule[h] = {static_cast<int32_t>(h), static_cast<int32_t>(10 * h)};
    schedule[0] = {2, 12};
    schedule[23] = {3, 20};
    // A wide and a negative number show that values are printed as they are, without padding or
    // limits.
    schedule[5] = {1000, -1};
    TCapturingPrinter printer;
    TWorkFile file(&printer);
    PrintDemandTable(file, schedule);
    EXPECT_FALSE(file.IsOpen());

    std::string expected = "No.\tCar Data\tPeople Data\r\n0\t12\t\t2\r\n";
    // The first and last rows are written out by hand, so a mistake in this loop cannot hide an
    // error at either end of the day.
    for (int h = 1; h < 23; ++h) {
        const std::string cars = h == 5 ? "-1" : std::to_string(10 * h);
        const std::string people = h == 5 ? "1000" : std::to_string(h);
        // Cars are printed before people, the reverse of their order in an entry. Hour 7 gives 7,
        // 70 and 7, with two tabs before the last.
        expected += std::to_string(h) + "\t" + cars + "\t\t" + people + "\r\n";
    }
    expected += "23\t20\t\t3\r\n";
    // The next line indexes the list, so the test has to stop here if there is no job.
    ASSERT_EQ(printer.Jobs.size(), 1u);
    EXPECT_EQ(printer.Jobs[0], expected);
}

TEST(PrintoutsTest, AllZeroDemandTable) {
    TCapturingPrinter printer;
    TWorkFile file(&printer);
    PrintDemandTable(file, TDaySchedule{});
    std::string expected = "No.\tCar Data\tPeople Data\r\n";
    // Hours without demand still get their row, 24 in all.
    for (int h = 0; h < 24; ++h) expected += std::to_string(h) + "\t0\t\t0\r\n";
    ASSERT_EQ(printer.Jobs.size(), 1u);
    EXPECT_EQ(printer.Jobs[0], expected);
}

// Values are in printed order, with the total first, while TSimStats has the total last.
struct TStatisticsCase {
    const char* Name;
    TSimStats Stats;
    std::array<const char*, 7> Values;
};

// Lets GoogleTest show the case name in place of the raw bytes of the struct.
void PrintTo(const TStatisticsCase& c, std::ostream* os) { *os << c.Name; }

class PrintStatisticsTest : public ::testing::TestWithParam<TStatisticsCase> {};

TEST_P(PrintStatisticsTest, SevenLabelledLines) {
    TCapturingPrinter printer;
    TWorkFile file(&printer);
    PrintStatistics(file, GetParam().Stats);
    const auto& v = GetParam().Values;
    // The number of tabs differs from label to label and is part of the expected text.
    const std::string expected = std::string("Total Cars On The Road\t\t\t\t:\t") + v[0] + "\r\n" +
                                 "Time For Cars On The Road (Max)\t\t:\t" + v[1] + "\r\n" +
                                 "Time For Cars On The Road (Avg)\t\t:\t" + v[2] + "\r\n" +
                                 "Number Of Cars On The Road (Max)\t\t:\t" + v[3] + "\r\n" +
                                 "Number Of Cars On The Road (Avg)\t\t:\t" + v[4] + "\r\n" +
                                 "Length Of Vehicles On The Road (Max)\t:\t" + v[5] + "\r\n" +
                                 "Length Of Vehicles On The Road (Avg)\t:\t" + v[6] + "\r\n";
    ASSERT_EQ(printer.Jobs.size(), 1u);
    EXPECT_EQ(printer.Jobs[0], expected);
    EXPECT_FALSE(file.IsOpen());
}

// Averages are rounded to whole numbers with halves going to the even neighbour: 12.5 gives 12 and
// 13.5 gives 14, while 7.51 gives 8. The same holds below zero, where -2.5 gives -2 and -6.6 gives
// -7. -0.4 must come out as 0, without a minus sign.
INSTANTIATE_TEST_SUITE_P(
    Stats, PrintStatisticsTest,
    ::testing::Values(TStatisticsCase{"AfterReset", TSimStats{}, {"0", "0", "0", "0", "0", "0", "0"}},
                      // MaxTimeOnRoad, AvgTimeOnRoad, MaxVehicles, AvgVehicles, MaxLength, AvgLength, Total
                      TStatisticsCase{"HalvesToEven", TSimStats{17, 12.5, 40, 13.5, 250, 7.51, 1530},
                                      {"1530", "17", "12", "40", "14", "250", "8"}},
                      TStatisticsCase{"Negative", TSimStats{-1, -2.5, -3, -0.4, -5, -6.6, -7},
                                      {"-7", "-1", "-2", "-3", "0", "-5", "-7"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PrintoutsTest, NoDefaultPrinterPrintsNothing) {
    TCapturingPrinter printer;
    printer.NoDefault = true;
    TWorkFile file(&printer);
    // Both printouts use the same work file, so the first failure must leave it fit for another
    // attempt.
    for (const bool statistics : {false, true}) {
        try {
            if (statistics)
                PrintStatistics(file, TSimStats{});
            else
                PrintDemandTable(file, TDaySchedule{});
            FAIL() << "no error";
        } catch (const TFileError& error) {
            EXPECT_STREQ(error.what(), "There is no default printer currently selected");
        }
        EXPECT_FALSE(file.IsOpen());
    }
    // The fake printer adds a job only when it is ended, so an empty list means that no job was
    // completed.
    EXPECT_TRUE(printer.Jobs.empty());
}

// A channel that was given no printer device (as in halvorne-batch, which links no CUPS) answers
// like a system without a default printer.
TEST(PrintoutsTest, ChannelWithoutPrinterDeviceHasNoDefaultPrinter) {
    TWorkFile file;
    try {
        PrintDemandTable(file, TDaySchedule{});
        FAIL() << "no error";
    } catch (const TFileError& error) {
        EXPECT_STREQ(error.what(), "There is no default printer currently selected");
    }
    EXPECT_FALSE(file.IsOpen());
}

// A printer that fails while the text is sent: the job is cancelled and the channel closed.
class TFailingPrinter final : public TPrinterDevice {
public:
    // Starting succeeds, so the failure comes when a job is already open and has to be cleaned up.
    void StartJob() override {}
    // Thrown on the first piece of text, whatever it holds.
    void Write(std::string_view) override { throw TFileError("Printer out of paper"); }
    void EndJob() override { ++Ended; }
    void CancelJob() override { ++Cancelled; }
    int Ended = 0;
    int Cancelled = 0;
};

TEST(PrintoutsTest, PrinterFailureCancelsTheJob) {
    TFailingPrinter printer;
    TWorkFile file(&printer);
    EXPECT_THROW(PrintDemandTable(file, TDaySchedule{}), TFileError);
    EXPECT_FALSE(file.IsOpen());
    // Exactly one cancel: closing the work file after the error must not cancel a second time, nor
    // end the job as if it had been printed.
    EXPECT_EQ(printer.Cancelled, 1);
    EXPECT_EQ(printer.Ended, 0);
}

}  // namespace
