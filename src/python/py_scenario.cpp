// SPDX-License-Identifier: MIT
#include "py_scenario.h"

#include <pybind11/numpy.h>

#include <optional>
#include <vector>

#include "file_error.h"
#include "plan/override_names.h"
#include "plan/scenario_input.h"
#include "py_values.h"
#include "scenario_file.h"
#include "work_file.h"

using namespace pybind11::literals;

// Gives Python a scenario that is read and changed by name. Writes of one value or of the whole
// demand become --set texts: ReadSet parses each one, then ApplySets checks them together against
// the copy made by Base() and only then writes the result back. Loading runs the same checks on
// the file's values before a scenario object is made, while saving hands the parameters and
// schedule to the scenario file writer. Reads take the values straight from the parameters and
// schedule and hand out new Python objects, so changing a result does not change the scenario.
TBaseScenario TPyScenario::Base() const {
    TBaseScenario base;
    // An empty path marks a scenario that has neither been loaded nor saved; the checks get a
    // placeholder in place of a file name.
    base.FileName = Path.empty() ? "unsaved" : Path;
    base.Params = Params;
    base.Schedule = Schedule;
    return base;
}

namespace {

// "unknown name 'NAME' (every name)", as --set answers a name it does not know.
std::string UnknownName(const std::string& name) {
    // An empty name cannot be parsed, so Problem() is read without a test. The failure is provoked
    // for the list of names in its message, which keeps that list the parser's own.
    const TExpected<TOverride> none = ParseOverride(false, "=0");
    const std::string& message = none.Problem().Message;  // "--set =0: unknown name '' (...)"
    // Keeps the tail from " (" on: for Foo the result is "unknown name 'Foo' (...)". Without such
    // a tail the text ends after the quoted name.
    const size_t names = message.find(" (");
    return "unknown name '" + name + "'" + (names == std::string::npos ? "" : message.substr(names));
}

// A message of the checks without the option it names first: here the user set a value.
std::string WithoutOrigin(const std::string& message, const std::vector<std::string>& origins) {
    // The first origin that begins the message is cut off and the search ends. A message shorter
    // than an origin does not match, and one that matches none is returned whole.
    for (const std::string& origin : origins)
        if (message.compare(0, origin.size(), origin) == 0) return message.substr(origin.size());
    return message;
}

// `name`=`text` as --set reads it; the message of a problem without its "--set NAME=VALUE: ".
TExpected<TOverride> ReadSet(const std::string& name, const std::string& text) {
    // The name and value are joined by '=' below, so a '=' in the name would blur where the value
    // starts: "Cars9=1" set to 5 would read "Cars9=1=5". Such a name is refused as unknown first.
    if (name.find('=') != std::string::npos) return TProblem{UnknownName(name)};
    TExpected<TOverride> set = ParseOverride(false, name + "=" + text);
    if (set) return set;
    // The problem may quote the name as the user typed it or in its canonical spelling, so both
    // prefixes are candidates: for cars9 set to x, one with "cars9=x: " and one with "Cars9=x: ".
    std::vector<std::string> origins = {OptionName(false) + " " + name + "=" + text + ": "};
    if (const std::optional<TOverrideName> known = FindOverrideName(name))
        origins.push_back(OptionName(false) + " " + known->Canonical + "=" + text + ": ");
    return TProblem{WithoutOrigin(set.Problem().Message, origins)};
}

// The kind is compared as well as the member, so an entry for an hour or a scale does not count as
// setting a parameter.
bool Sets(const std::vector<TOverride>& sets, TParameterMember member) {
    for (const TOverride& o : sets)
        if (o.Name.Kind == TOverrideKind::Parameter && o.Name.Member == member) return true;
    return false;
}

// Applies `sets` in order as --set would, or, when a check fails, raises ValueError with its
// messages and changes nothing.
void ApplySets(TPyScenario& scenario, std::vector<TOverride> sets) {
    // The percentage rule names both shares: the one not set is given as it stands, so that its
    // message names values, not lines of a file the scenario may never have had.
    const TParameterMember shares[] = {&TSimParams::LorryPercent, &TSimParams::BusPercent};
    // Each turn tests one share as set and the other as missing. If both or neither are set,
    // nothing is added. With BusPercent at 10, setting LorryPercent to 95 yields the pair
    // BusPercent=10, LorryPercent=95, whose sum of 105 the checks can report by value.
    for (size_t i = 0; i < 2; ++i)
        if (Sets(sets, shares[i]) && !Sets(sets, shares[1 - i])) {
            const TScenarioField& other = FieldOf(shares[1 - i]);
            TExpected<TOverride> stands =
                ParseOverride(false, std::string(other.Name) + "=" + std::to_string(scenario.Params.*other.Member));
            // Goes in front, so the caller's sets keep their order and still come last. It repeats
            // the present value and so changes nothing by itself.
            sets.insert(sets.begin(), std::move(*stands));
            break;
        }

    TExperimentPlan plan;
    std::vector<std::string> origins;
    // These point into `sets`, which must not grow or move its elements from here on; the
    // insertion above therefore comes first.
    const TOverride* lorry = nullptr;
    const TOverride* bus = nullptr;
    for (const TOverride& o : sets) {
        origins.push_back(o.OptionText(0) + ": ");
        if (o.Name.Kind == TOverrideKind::Parameter && o.Name.Member == &TSimParams::LorryPercent) lorry = &o;
        if (o.Name.Kind == TOverrideKind::Parameter && o.Name.Member == &TSimParams::BusPercent) bus = &o;
    }
    // A problem of the sum names both options, lorry first, joined by ", ". The single prefixes
    // end in ": " right after the value and would not match it, so the joint prefix is listed too.
    if (lorry && bus) origins.push_back(lorry->OptionText(0) + ", " + bus->OptionText(0) + ": ");
    // The plan is filled in list order, and a set it refuses ends the call while the scenario is
    // still untouched.
    for (const TOverride& o : sets)
        if (const TExpected<void> added = plan.Add(o); !added) RaiseValueError(added.Problem().Message);

    // A separate copy of the present values: the checks and the final step read from it while the
    // results go into the scenario itself.
    const TBaseScenario base = scenario.Base();
    // All problems found are gathered into one ValueError, each without its option prefix. The
    // scenario has not been written to at this point.
    if (const TExpected<void, TProblems> checked = CheckExperiment(plan, base); !checked) {
        std::vector<std::string> messages;
        for (const TProblem& p : checked.Problem()) messages.push_back(WithoutOrigin(p.Message, origins));
        RaiseValueError(messages);
    }
    // The only write to the scenario, reached once every check has passed.
    ScenarioAfterSets(plan, base, scenario.Params, scenario.Schedule);
}

// Other types are refused with TypeError instead of being converted, so sc[9] does not become a
// lookup of "9".
std::string Name(const py::handle& name) {
    if (!py::isinstance<py::str>(name))
        throw py::type_error("a scenario value is named by a str (\"CrossingTime\", \"Cars9\"), not " +
                             std::string(py::repr(name)));
    return std::string(py::str(name));
}

// The arrays are copies, so a write such as sc["Cars"][0] = 5 would be lost silently. With the
// flag cleared NumPy raises an error instead.
py::array ReadOnly(py::array array) {
    array.attr("setflags")("write"_a = false);
    return array;
}

// Index h is the hour starting at h:00, one less than the number in the name: index 8 holds Cars9.
py::array HourValues(const TDaySchedule& schedule, bool cars) {
    py::array_t<int64_t> values(static_cast<py::ssize_t>(HoursPerDay));
    auto v = values.mutable_unchecked<1>();
    for (size_t h = 0; h < HoursPerDay; ++h)
        v(static_cast<py::ssize_t>(h)) = cars ? schedule[h].Cars : schedule[h].People;
    return ReadOnly(values);
}

py::object GetItem(const TPyScenario& s, const py::object& key) {
    const std::string name = Name(key);
    const std::optional<TOverrideName> found = FindOverrideName(name);
    if (!found) RaiseValueError(UnknownName(name));
    // Used as an index only in the two single-hour cases; the other kinds do not look at it.
    const auto hour = static_cast<size_t>(found->Hour);
    switch (found->Kind) {
        case TOverrideKind::Parameter: return py::int_(s.Params.*found->Member);
        case TOverrideKind::HourCars: return py::int_(s.Schedule[hour].Cars);
        case TOverrideKind::HourPeople: return py::int_(s.Schedule[hour].People);
        case TOverrideKind::AllCars: return HourValues(s.Schedule, true);
        case TOverrideKind::AllPeople: return HourValues(s.Schedule, false);
        // A scale leaves no value behind once applied, so both kinds leave the switch for the
        // error below.
        case TOverrideKind::CarsScale:
        case TOverrideKind::PeopleScale: break;
    }
    RaiseValueError(found->Canonical + " scales the demand of every hour when it is set; it has no value to read");
}

// A value of 5 for CrossingTime is parsed as the text CrossingTime=5. A text that does not parse
// is raised here, before ApplySets holds the value to the scenario's checks. For "Cars" or
// "People" one set covers all hours.
void SetItem(TPyScenario& s, const py::object& key, const py::object& value) {
    const std::string name = Name(key);
    TExpected<TOverride> set = ReadSet(name, ValueText(value, name));
    if (!set) RaiseValueError(set.Problem().Message);
    ApplySets(s, {std::move(*set)});
}

// Built anew on each read, so an array taken earlier does not follow later changes. To change the
// demand, assign a whole array or set an hour by name.
py::array Demand(const TPyScenario& s) {
    py::array_t<int64_t> demand({static_cast<py::ssize_t>(2), static_cast<py::ssize_t>(HoursPerDay)});
    auto d = demand.mutable_unchecked<2>();
    for (size_t h = 0; h < HoursPerDay; ++h) {
        d(0, static_cast<py::ssize_t>(h)) = s.Schedule[h].Cars;
        d(1, static_cast<py::ssize_t>(h)) = s.Schedule[h].People;
    }
    return ReadOnly(demand);
}

void SetDemand(TPyScenario& s, const py::object& value) {
    // Nested lists are accepted as well as arrays, since asarray converts them.
    const py::object array = py::module_::import("numpy").attr("asarray")(value);
    const py::tuple shape = array.attr("shape");
    // The number of dimensions is tested first, because a flat list of 48 values has no shape[1].
    // A 24 x 2 array is refused, not transposed.
    if (shape.size() != 2 || shape[0].cast<size_t>() != 2 || shape[1].cast<size_t>() != HoursPerDay)
        RaiseValueError("demand takes 2 x 24 values, the cars and then the people of each hour, not shape " +
                        std::string(py::repr(shape)));
    // tolist turns the elements of a numeric array into plain Python numbers before ValueText sees
    // them.
    const py::list rows = array.attr("tolist")();
    std::vector<TOverride> sets;
    // Problems are collected over all 48 values, so one error reports every entry that does not
    // parse.
    std::vector<std::string> problems;
    for (size_t row = 0; row < 2; ++row) {
        const py::list hours = rows[row];
        for (size_t h = 0; h < HoursPerDay; ++h) {
            // Row 0 with h = 8 gives the name Cars9, and row 1 with the same h gives People9.
            const std::string name =
                DemandValueName(row == 0 ? TOverrideKind::HourCars : TOverrideKind::HourPeople, static_cast<int>(h));
            TExpected<TOverride> set = ReadSet(name, ValueText(hours[h], name));
            if (set)
                sets.push_back(std::move(*set));
            else
                problems.push_back(set.Problem().Message);
        }
    }
    if (!problems.empty()) RaiseValueError(problems);
    // All 48 values are applied as one group, so a single value out of range leaves the whole old
    // demand in place.
    ApplySets(s, std::move(sets));
}

// A new dict on each call, filled in the order of ScenarioFields; changing it does not change the
// scenario.
py::dict Parameters(const TPyScenario& s) {
    py::dict parameters;
    for (const TScenarioField& field : ScenarioFields) parameters[field.Name] = s.Params.*field.Member;
    return parameters;
}

TPyScenario Load(const py::object& path) {
    // Converts the Python object while the interpreter's lock is still held; the block below uses
    // only the C++ string.
    const std::string name = PathBytes(path);
    // Starts empty so that the result can be built inside the block without the lock and still be
    // there after the lock is taken back.
    std::optional<TExpected<TScenarioInput>> input;
    {
        // "-" reads standard input, which may wait: other threads go on meanwhile.
        const py::gil_scoped_release release;
        input.emplace(ReadScenarioInput(name));
    }
    if (!*input) {
        const TProblem& problem = input->Problem();
        if (problem.Line == 0) RaiseFileProblem(name, problem.Message);
        RaiseValueError(name + (problem.Line > 0 ? ":" + std::to_string(problem.Line) : "") + ": " + problem.Message);
    }
    const TBaseScenario& base = (*input)->Base;
    // The file's values held to the checks, each message naming its line, as a run does.
    if (const TExpected<void, TProblems> checked = CheckExperiment(TExperimentPlan{}, base); !checked)
        RaiseProblems(checked.Problem());
    // Made only after the checks, so a file with a refused value yields no scenario.
    TPyScenario scenario;
    scenario.Params = base.Params;
    scenario.Schedule = base.Schedule;
    scenario.Path = name;
    return scenario;
}

void Save(TPyScenario& s, const py::object& path) {
    const std::string name = PathBytes(path);
    // The release object lives inside the try block, so unwinding takes the interpreter's lock
    // back before the handler runs. The handler needs it to set a Python error.
    try {
        const py::gil_scoped_release release;
        TWorkFile file;
        SaveScenario(file, name, s.Params, s.Schedule);
    } catch (const TFileError& e) {
        // A false result means no specific exception was raised, and a plain OSError with the file
        // name and message is raised instead.
        if (!RaiseFileProblem(name, e.Message())) {
            PyErr_SetString(PyExc_OSError, (name + ": " + e.Message()).c_str());
            throw py::error_already_set();
        }
    }
    // Reached only when the save succeeded; after a failure the scenario keeps its former path.
    s.Path = name;
}

bool Same(const TPyScenario& a, const TPyScenario& b) {
    // Walks the field table, so a parameter added there is compared without a change here.
    for (const TScenarioField& field : ScenarioFields)
        if (a.Params.*field.Member != b.Params.*field.Member) return false;
    for (size_t h = 0; h < HoursPerDay; ++h)
        if (a.Schedule[h].Cars != b.Schedule[h].Cars || a.Schedule[h].People != b.Schedule[h].People) return false;
    return true;
}

std::string Shown(const TPyScenario& s) {
    std::string text = "<halvorne.Scenario " +
                       (s.Path.empty() ? std::string("(unsaved)") : std::string(py::repr(PathText(s.Path)))) + ":";
    for (const TScenarioField& field : ScenarioFields)
        text += " " + std::string(field.Name) + "=" + std::to_string(s.Params.*field.Member);
    // Totals over the 24 hours: 300 cars in every hour is shown as 7200 cars a day.
    int64_t cars = 0;
    int64_t people = 0;
    for (const THourDemand& hour : s.Schedule) {
        cars += hour.Cars;
        people += hour.People;
    }
    return text + ", " + std::to_string(cars) + " cars and " + std::to_string(people) + " people a day>";
}

}  // namespace

// Registers the class and its methods. The copy functions return by value, so each copy has its
// own parameters, schedule and path; deepcopy can ignore its memo because no Python objects are
// shared. With is_operator, comparing a scenario to another type gives NotImplemented, and Python
// falls back to its own answer instead of raising TypeError.
void BindScenario(py::module_& module) {
    py::class_<TPyScenario>(module, "Scenario", R"(A scenario: the six parameters and the demand of each hour.

Scenario() holds the program's defaults: LorryPercent 10, BusPercent 10,
MoveForward 80, MoveVariation 10, RoadLength 1000, CrossingTime 3, and no
demand (every hour 0 cars and 0 people), as the main window starts.
Scenario.load(path) reads a scenario file.

Values are read and set by the names halvorne-batch's --set takes, matched
without regard to case: the six parameters, CarsH and PeopleH with H from 1
to 24 (the grid's column: Cars9 is the cars of the hour from 8:00 to 9:00),
Cars and People (every hour), CarsScale and PeopleScale (every hour's value
times a factor from 0 to 10 with at most six decimals, rounded half to even;
these can only be set):

    sc = halvorne.Scenario.load("examples/example.Sim")
    sc["CrossingTime"] = 5
    sc["Cars9"]                 # 300
    sc["CarsScale"] = 1.5       # every hour's cars times 1.5
    sc.demand                   # 2 x 24 array: cars, then people

A value is held to the checks halvorne-batch makes: RoadLength 500 to 5000,
BusPercent and LorryPercent 0 to 100 with a sum of at most 100,
CrossingTime 3 to 10, MoveForward 50 to 200, MoveVariation 2 to 20, and
every hour's cars and people 0 to 1000. A value that breaks one raises
ValueError with halvorne-batch's message, such as "CrossingTime is 2,
outside the allowed range 3 to 10", and the scenario stays as it was.)")
        .def(py::init<>(), "A scenario with the program's default parameters and no demand.")
        .def_static("load", &Load, "path"_a, R"(Reads a scenario file as halvorne-batch does.

The file must be exactly 54 lines of one integer each (the six parameters,
then the cars and people of each hour), line ends CR LF or LF, as the
program's Save writes it; "-" reads standard input. Anything else, and a
value outside its range, raises ValueError with halvorne-batch's message
naming the file and the line ("example.Sim:5: RoadLength is 499, outside
the allowed range 500 to 5000"; several lines when several values are out
of range). A file that cannot be read raises FileNotFoundError,
PermissionError, IsADirectoryError or OSError.)")
        .def("save", &Save, "path"_a, R"(Writes the scenario as a scenario file of 54 lines, CR LF.

The file is replaced whole or not at all: a failed save leaves the old one
as it was and raises OSError (FileNotFoundError, PermissionError, ...).
Afterwards path names the file.)")
        .def("__getitem__", &GetItem, "name"_a, R"(The value of `name`: an int for a parameter or one hour
("CrossingTime", "Cars9"), a read-only array of the 24 hours for "Cars" or
"People". An unknown name raises ValueError listing every name.)")
        .def("__setitem__", &SetItem, "name"_a, "value"_a, R"(Sets `name` as halvorne-batch's --set NAME=VALUE does.

A whole number for a parameter, an hour, "Cars" or "People" (every hour);
a decimal factor for "CarsScale" and "PeopleScale" (an int, a float or its
text, at most six decimals). A value the checks refuse raises ValueError
with halvorne-batch's message and changes nothing.)")
        .def_property("demand", &Demand, &SetDemand, R"(The demand as a read-only 2 x 24 int array: row 0 the cars
and row 1 the people of each hour, column h the hour from h:00 to h+1:00.
Set it with any 2 x 24 array of whole numbers; every value is checked first.)")
        .def_property_readonly("parameters", &Parameters,
                               "The six parameters as a dict, in the order of the scenario file.")
        .def_property_readonly(
            "path",
            [](const TPyScenario& s) -> py::object {
                // The empty string stands for no file inside the program; Python sees None
                // instead.
                if (s.Path.empty()) return py::none();
                return PathText(s.Path);
            },
            "The file the scenario was loaded from or last saved to, as given; None when there is none.")
        .def(
            "copy", [](const TPyScenario& s) { return s; }, "An independent copy.")
        .def("__copy__", [](const TPyScenario& s) { return s; })
        .def(
            "__deepcopy__", [](const TPyScenario& s, const py::object&) { return s; }, "memo"_a)
        .def(
            "__eq__", [](const TPyScenario& a, const TPyScenario& b) { return Same(a, b); }, py::is_operator(),
            "Equal when every parameter and every hour's demand is (the path does not count).")
        .def("__repr__", &Shown);
}
