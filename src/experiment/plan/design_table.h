// SPDX-License-Identifier: MIT
#pragma once
// A design table: the points of an experiment given one by one, as another tool (a Latin
// hypercube, a fractional factorial) writes them, in place of the full product of --vary.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "expected.h"
#include "plan/override_names.h"

// A design table as read: a CSV file whose header names values (every name --set takes) and
// whose rows are the points, point 1 the first row.
struct TDesignTable {
    std::string FileName;            // as given; messages name it
    std::string Sha256;              // of the file's bytes
    std::vector<TOverride> Columns;  // one per name, in header order; Values[i] is row i's
    size_t Rows() const { return Columns.empty() ? 0 : Columns.front().Values.size(); }
};

// A design table is a few MB at most (100000 points of a few values each); anything far beyond
// is refused without reading it all.
inline constexpr size_t MaxDesignTableBytes = size_t{64} << 20;

// Reads the text of a design table. Fields are separated by commas and may be quoted as RFC 4180
// quotes them; blanks around a field are left out; lines end in LF or CR LF, the last one
// optional; a UTF-8 byte-order mark at the start is passed over. A problem says what is wrong
// without the file's name; its Line is the line it concerns.
TExpected<TDesignTable> ParseDesignTable(const std::string& fileName, std::string_view bytes);

// Reads the design table `fileName` (a regular file), with the SHA-256 of its bytes.
TExpected<TDesignTable> ReadDesignTable(const std::string& fileName);
