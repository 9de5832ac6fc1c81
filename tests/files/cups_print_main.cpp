// SPDX-License-Identifier: MIT
// Helper of the CUPS printer test.
//   listen FOLDER SECONDS   accept on 127.0.0.1, write the port to FOLDER/port and the bytes
//                           of the n-th connection to FOLDER/job.n; stop after SECONDS idle
//   demand EXPECTED         print the demand table of the example day on the default printer,
//                           the bytes sent written to EXPECTED
//   stats EXPECTED          the same for a set of statistics
//   nodefault               print, expecting the no-default-printer error

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cups_printer.h"
#include "printouts.h"
#include "work_file.h"

namespace {

// Plays both ends of a print test, chosen by the first argument. As the listener it stands in for
// a network printer and stores what each connection sends; as the sender it prints through CUPS
// and keeps a copy of the same bytes, so that the two can be compared. The copy is made by a
// device that records each write before passing it on to the real printer. Errors from printing
// end up in main, which turns them into the exit status.
class TCopyingPrinter final : public TPrinterDevice {
public:
    void StartJob() override { Inner.StartJob(); }
    void Write(std::string_view bytes) override {
        Sent.append(bytes);
        Inner.Write(bytes);
    }
    void EndJob() override { Inner.EndJob(); }
    void CancelJob() override { Inner.CancelJob(); }
    std::string Sent;

private:
    TCupsPrinter Inner;
};

int Listen(const std::string& folder, int seconds) {
    // The address starts zeroed, so bind is asked for port 0 and the system picks a free one.
    // getsockname then puts the chosen port into address, from where it is published.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(server, 4) != 0 || ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("listen");
        return 1;
    }
    {
        // The inner block closes the stream before the rename, so whoever sees the file named port
        // finds the full number in it.
        std::ofstream port(folder + "/port.part");
        port << ntohs(address.sin_port) << "\n";
    }
    std::rename((folder + "/port.part").c_str(), (folder + "/port").c_str());
    for (int job = 1;; ++job) {
        pollfd waiting{server, POLLIN, 0};
        // Zero means that the idle time ran out and a negative result is an error; both end the
        // listener with status 0. The limit starts again for each connection.
        if (::poll(&waiting, 1, seconds * 1000) <= 0) return 0;
        const int client = ::accept(server, nullptr, nullptr);
        if (client < 0) continue;
        std::string bytes;
        char buffer[4096];
        // One poll or read may bring only part of a job, so pieces are collected until the sender
        // closes, an error occurs or nothing arrives for the idle time. What came in by then is
        // still stored.
        for (;;) {
            pollfd reading{client, POLLIN, 0};
            if (::poll(&reading, 1, seconds * 1000) <= 0) break;
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        ::close(client);
        // The same two steps as for the port: the temporary stream is closed at the end of its
        // statement, and only then does the job get its final name.
        const std::string name = folder + "/job." + std::to_string(job);
        std::ofstream(name + ".part", std::ios::binary) << bytes;
        std::rename((name + ".part").c_str(), name.c_str());
    }
}

TDaySchedule ExampleDay() {
    const int32_t cars[24] = {12, 8, 5, 4, 6, 20, 90, 240, 300, 180, 120, 110,
                              130, 120, 110, 130, 200, 280, 210, 120, 80, 50, 30, 20};
    const int32_t people[24] = {2, 1, 0, 0, 1, 4, 25, 70, 90, 45, 30, 35, 60, 45, 30, 40, 65, 85, 50, 25, 15, 10, 5, 3};
    TDaySchedule schedule{};
    // The people count comes first in an entry and the cars second, so hour 0 becomes {2, 12}.
    for (size_t h = 0; h < schedule.size(); ++h) schedule[h] = {people[h], cars[h]};
    return schedule;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // Handled first, since listening needs no printer.
    if (mode == "listen" && argc == 4) return Listen(argv[2], std::stoi(argv[3]));
    try {
        TCopyingPrinter printer;
        TWorkFile file(&printer);
        if (mode == "demand" && argc == 3) {
            PrintDemandTable(file, ExampleDay());
        } else if (mode == "stats" && argc == 3) {
            PrintStatistics(file, TSimStats{17, 12.5, 40, 13.5, 250, 7.51, 1530});
        } else if (mode == "nodefault") {
            TWorkFile plain;  // the channel's own printer, as the program uses it
            PrintStatistics(plain, TSimStats{});
            std::cerr << "printed although no default printer was expected\n";
            return 1;
        } else {
            std::cerr << "usage: listen FOLDER SECONDS | demand FILE | stats FILE | nodefault\n";
            return 2;
        }
        // Reached only after a print returned without an error, and only from the two modes that
        // checked for a third argument, so argv[2] exists.
        std::ofstream(argv[2], std::ios::binary) << printer.Sent;
        return 0;
    } catch (const TFileError& error) {
        std::cout << error.what() << "\n";
        // An error is the wanted outcome only in nodefault mode, and only with exactly this
        // message; any other gives 1. The text is printed in both cases.
        return mode == "nodefault" && std::strcmp(error.what(), NoDefaultPrinterMessage) == 0 ? 0 : 1;
    }
}
