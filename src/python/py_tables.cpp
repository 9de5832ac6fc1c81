// SPDX-License-Identifier: MIT
#include "py_tables.h"

#include <pybind11/numpy.h>

#include <memory>

using namespace pybind11::literals;

namespace {

// The column's numbers as a numpy array that owns them: no copy.
template <class T>
py::array Numbers(std::vector<T>& values) {
    // Moves the vector to the heap, which keeps its buffer where it is and leaves the column
    // empty. The capsule takes over ownership and numpy holds on to it as the array's base, so the
    // vector is deleted when the last array using it goes.
    auto owned = std::make_unique<std::vector<T>>(std::move(values));
    std::vector<T>* const data = owned.get();
    const py::capsule owner(owned.release(), [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(static_cast<py::ssize_t>(data->size()), data->data(), owner);
}

// Uses the column up when it holds numbers, so call it once for each column; text is copied into
// Python strings.
py::object ColumnObject(TColumn& column) {
    return std::visit(
        [](auto& values) -> py::object {
            using TValues = std::decay_t<decltype(values)>;
            if constexpr (std::is_same_v<TValues, std::vector<std::string>>) {
                // Names of files as Python shows them: bytes that are not UTF-8 as surrogates.
                py::list texts(values.size());
                for (size_t i = 0; i < values.size(); ++i) {
                    PyObject* text =
                        PyUnicode_DecodeFSDefaultAndSize(values[i].data(), static_cast<Py_ssize_t>(values[i].size()));
                    if (!text) throw py::error_already_set();
                    // The decoder returns a new reference, so it is taken over without counting it
                    // again.
                    texts[i] = py::reinterpret_steal<py::str>(text);
                }
                return py::module_::import("numpy").attr("array")(texts, "dtype"_a = "object");
            } else {
                return Numbers(values);
            }
        },
        column.Values);
}

bool TextColumn(const TColumn& column) { return std::holds_alternative<std::vector<std::string>>(column.Values); }

// pandas when it can be imported; nothing (and no error) when it is missing.
py::object Pandas() {
    try {
        return py::module_::import("pandas");
    } catch (py::error_already_set& e) {
        // Anything but an ImportError, such as a KeyboardInterrupt during the import, is passed on
        // to the caller.
        if (!e.matches(PyExc_ImportError)) throw;
        return py::none();
    }
}

}  // namespace

size_t TTable::Rows() const {
    // The first column speaks for the table; columns are expected to have equal lengths.
    if (Columns.empty()) return 0;
    return std::visit([](const auto& values) { return values.size(); }, Columns.front().Values);
}

py::object TTable::Give() {
    // Counted before any column is converted, since converting a numeric column empties it.
    const size_t rows = Rows();
    const py::object pandas = Pandas();
    if (!pandas.is_none()) {
        py::dict data;
        for (TColumn& c : Columns) data[py::str(c.Name)] = ColumnObject(c);
        Columns.clear();
        // With copy off, pandas may use the arrays as they are instead of duplicating large
        // columns.
        return pandas.attr("DataFrame")(data, "copy"_a = false);
    }
    // A structured array: text as str of the longest text's length.
    const py::module_ numpy = py::module_::import("numpy");
    py::list fields;
    std::vector<py::object> arrays;
    for (TColumn& c : Columns) {
        py::object array = ColumnObject(c);
        // A fixed-width type is needed for a structured field: texts of 5 and 7 characters both
        // get a width of 7.
        if (TextColumn(c)) array = array.attr("astype")("str");
        fields.append(py::make_tuple(py::str(c.Name), array.attr("dtype")));
        arrays.push_back(std::move(array));
    }
    py::object table = numpy.attr("empty")(rows, "dtype"_a = fields);
    // Assigning to a field copies the values into the table's rows, so the separate arrays can go
    // afterwards.
    for (size_t i = 0; i < Columns.size(); ++i) table[py::str(Columns[i].Name)] = arrays[i];
    Columns.clear();
    return table;
}
