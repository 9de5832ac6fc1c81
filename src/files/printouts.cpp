// SPDX-License-Identifier: MIT
#include "printouts.h"

#include <array>

#include "rounding.h"

// Prints the demand table and the statistics as tab-separated text, each as a print job of its
// own. Both functions open the printer, write line by line and end with Close, with a guard set up
// before the opening.
void PrintDemandTable(TWorkFile& file, const TDaySchedule& schedule) {
    TWorkFileGuard guard(file);
    file.OpenPrinter();
    file.Write("No.\tCar Data\tPeople Data");
    file.WriteLine();
    for (int32_t hour = 0; hour < static_cast<int32_t>(schedule.size()); ++hour) {
        file.Write(hour);
        file.Write('\t');
        file.Write(schedule[static_cast<size_t>(hour)].Cars);
        // With tab stops every 8 columns, "Car Data" fills columns 8 to 15 and its tab leads to
        // 24. A short number ends before 16, so it needs two tabs to reach People Data at 24.
        file.Write("\t\t");
        file.Write(schedule[static_cast<size_t>(hour)].People);
        file.WriteLine();
    }
    file.Close();
}

void PrintStatistics(TWorkFile& file, const TSimStats& stats) {
    struct TLine {
        const char* Label;
        int Tabs;
        std::string Value;
    };
    // All values become text before the printer is opened, so a failure here starts no job.
    const std::array<TLine, 7> lines = {{
        {"Total Cars On The Road", 4, std::to_string(stats.TotalVehicles)},
        {"Time For Cars On The Road (Max)", 2, std::to_string(stats.MaxTimeOnRoad)},
        {"Time For Cars On The Road (Avg)", 2, RoundToText(stats.AvgTimeOnRoad)},
        {"Number Of Cars On The Road (Max)", 2, std::to_string(stats.MaxVehiclesOnRoad)},
        {"Number Of Cars On The Road (Avg)", 2, RoundToText(stats.AvgVehiclesOnRoad)},
        {"Length Of Vehicles On The Road (Max)", 1, std::to_string(stats.MaxTotalLength)},
        {"Length Of Vehicles On The Road (Avg)", 1, RoundToText(stats.AvgTotalLength)},
    }};
    TWorkFileGuard guard(file);
    file.OpenPrinter();
    for (const TLine& line : lines) {
        file.Write(line.Label);
        file.Write(std::string(static_cast<size_t>(line.Tabs), '\t'));
        file.Write(":\t");
        file.Write(line.Value);
        file.WriteLine();
    }
    file.Close();
}
