// SPDX-License-Identifier: MIT
#pragma once
// What the module takes from Python and how it says no: file names, the values of scenario
// names as the batch runner's --set and --vary read them, whole-number arguments, and the
// exceptions that carry the batch runner's messages.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "expected.h"

namespace py = pybind11;

// A file name as given (str, bytes or a path object), as the bytes the system takes.
std::string PathBytes(const py::handle& path);
// The same bytes as Python shows them: a str, undecodable bytes as surrogates.
py::str PathText(const std::string& bytes);

// One value as --set reads it: an int (or anything with __index__) as its digits, a float as
// its shortest text, a str as it stands. Anything else raises TypeError.
std::string ValueText(const py::handle& value, const std::string& name);
// The values of a --vary list: a str as it stands ("3:10:1", "3,5,8"), else every item of the
// iterable as ValueText gives it, joined by commas.
std::string ListText(const py::handle& values, const std::string& name);

// A whole number from `lowest` to `highest` given for the argument `argument`; else ValueError
// ("days needs a whole number from 1 to 4294967295, not 0") or TypeError.
uint64_t WholeArgument(const py::handle& value, const char* argument, uint64_t lowest, uint64_t highest);

// Messages of outside text made printable, one a line, as the batch runner writes them.
[[noreturn]] void RaiseValueError(const std::vector<std::string>& messages);
[[noreturn]] void RaiseValueError(const std::string& message);
[[noreturn]] void RaiseProblems(const TProblems& problems);

// A problem of the file channel for `name` as the OSError Python code expects of it
// (FileNotFoundError, PermissionError, IsADirectoryError, else OSError), with the message
// "NAME: MESSAGE"; false when the message is none of the channel's.
bool RaiseFileProblem(const std::string& name, const std::string& message);
