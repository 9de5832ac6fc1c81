// SPDX-License-Identifier: MIT
#include "py_values.h"

#include "file_error.h"
#include "printable_text.h"

std::string PathBytes(const py::handle& path) {
    // os.fsencode turns undecodable bytes that Python holds as surrogates back into the original
    // bytes, and raises TypeError for anything that is not a str, bytes or path object.
    const py::bytes bytes = py::module_::import("os").attr("fsencode")(path);
    return std::string(bytes);
}

py::str PathText(const std::string& bytes) { return py::module_::import("os").attr("fsdecode")(py::bytes(bytes)); }

namespace {

std::string Shown(const py::handle& value) { return std::string(py::repr(value)); }

// The int an object with __index__ stands for (a numpy integer too); its error when it has none.
py::int_ Index(const py::handle& value) {
    // Returns a new reference, or null with the Python error already set, which the throw carries
    // on.
    PyObject* number = PyNumber_Index(value.ptr());
    if (!number) throw py::error_already_set();
    return py::reinterpret_steal<py::int_>(number);
}

}  // namespace

std::string ValueText(const py::handle& value, const std::string& name) {
    if (py::isinstance<py::str>(value)) return std::string(py::str(value));
    // bool is an int to Python, but True is no value a user means.
    if (!py::isinstance<py::bool_>(value)) {
        // Asked before the float test because numpy integers offer __float__ too; in the other
        // order a 3 would become 3.0 and no longer read as a whole number.
        if (PyIndex_Check(value.ptr())) return std::string(py::str(Index(value)));
        if (py::isinstance<py::float_>(value) || py::hasattr(value, "__float__"))
            return std::string(py::repr(py::float_(py::reinterpret_borrow<py::object>(value))));
    }
    throw py::type_error(
        PrintableText(name + " takes a whole number, a decimal factor or its text, not " + Shown(value)));
}

std::string ListText(const py::handle& values, const std::string& name) {
    // Has to come first, as a str is iterable as well: 3,5 would otherwise be taken apart into its
    // characters.
    if (py::isinstance<py::str>(values)) return std::string(py::str(values));
    if (!py::isinstance<py::iterable>(values))
        throw py::type_error(
            PrintableText(name + " takes a list of values or its text (\"3:10:1\", \"3,5,8\"), not " + Shown(values)));
    std::string text;
    bool first = true;
    for (const py::handle item : values) {
        // A flag, not a test for empty text, decides on the comma, so an empty first item still
        // counts: an empty str and 5 give a comma followed by 5. An empty list gives an empty
        // text.
        if (!first) text += ',';
        text += ValueText(item, name);
        first = false;
    }
    return text;
}

uint64_t WholeArgument(const py::handle& value, const char* argument, uint64_t lowest, uint64_t highest) {
    // Built up front because both the wrong type and the wrong range report it.
    const std::string wanted = std::string(argument) + " needs a whole number from " + std::to_string(lowest) + " to " +
                               std::to_string(highest) + ", not " + Shown(value);
    // A float is refused even when it is whole, as 3.0 has no __index__; True and False are
    // refused although they are ints to Python.
    if (py::isinstance<py::bool_>(value) || !PyIndex_Check(value.ptr())) throw py::type_error(PrintableText(wanted));
    const py::int_ number = Index(value);
    // Compared as Python numbers: a value beyond 64 bits is out of range, not an overflow.
    if (number < py::int_(lowest) || number > py::int_(highest)) RaiseValueError(wanted);
    // Cannot overflow, since the number is now known to lie between two 64-bit bounds.
    return number.cast<uint64_t>();
}

void RaiseValueError(const std::vector<std::string>& messages) {
    std::string text;
    // Each message is made printable by itself and the line break is added outside that step, so
    // it remains a real separator between messages.
    for (const std::string& m : messages) text += (text.empty() ? "" : "\n") + PrintableText(m);
    throw py::value_error(text);
}

void RaiseValueError(const std::string& message) { RaiseValueError(std::vector<std::string>{message}); }

void RaiseProblems(const TProblems& problems) {
    std::vector<std::string> messages;
    messages.reserve(problems.size());
    for (const TProblem& p : problems) messages.push_back(p.Message);
    RaiseValueError(messages);
}

// Tells the kind of problem purely by comparing the message text, so the message must be exactly
// what the file channel produces for this same name. Either it throws or it returns false with no
// Python error set, and the caller then has to report the message in its own way.
bool RaiseFileProblem(const std::string& name, const std::string& message) {
    PyObject* type = nullptr;
    if (message == FileNotFoundMessage)
        type = PyExc_FileNotFoundError;
    else if (message == FileAccessDeniedMessage)
        type = PyExc_PermissionError;
    else if (message == FolderError(name).Message())
        type = PyExc_IsADirectoryError;
    else if (message == NotRegularFileError(name).Message() || message == InvalidFilenameMessage ||
             message == DiskFullMessage)
        type = PyExc_OSError;
    if (!type) return false;
    // Raised with a single string, the exception carries the text but leaves errno and filename
    // unset.
    PyErr_SetString(type, PrintableText(name + ": " + message).c_str());
    throw py::error_already_set();
}
