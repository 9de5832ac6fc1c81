// SPDX-License-Identifier: MIT
#pragma once
// The tables the module hands back: named columns filled without the interpreter (on the
// calling thread while the workers run), then one pandas DataFrame, or a numpy structured array
// where pandas is not installed.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <deque>
#include <string>
#include <variant>
#include <vector>

namespace py = pybind11;

struct TColumn {
    std::string Name;
    // Whole numbers as the engine holds them, decimals (NaN where a row has no value), or text.
    std::variant<std::vector<int64_t>, std::vector<int32_t>, std::vector<double>, std::vector<std::string>> Values;
};

class TTable {
public:
    // A column of `rows` rows; returns it, to be filled by row.
    template <class T>
    std::vector<T>& Add(std::string name, size_t rows) {
        Columns.push_back({std::move(name), std::vector<T>(rows)});
        return std::get<std::vector<T>>(Columns.back().Values);
    }
    size_t Rows() const;

    // A DataFrame with the columns in order, or the structured array; the columns are given up.
    py::object Give();

private:
    std::deque<TColumn> Columns;  // a column added leaves the others where they are
};
