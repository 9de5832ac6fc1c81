# SPDX-License-Identifier: MIT
"""run_days, run_hours, trace and sweep give, number for number, what halvorne-batch writes for the
same arguments: its --days, --hourly and --trace files and its CSV summary."""

import sys
import threading

import numpy as np
import pytest

import halvorne
from conftest import EXAMPLE, assert_table_equals_csv, batch, batch_error


def options(set_=None, vary=None):
    """The --set and --vary arguments of the module's set and vary, in their order."""
    args = []
    for name, value in (set_ or {}).items():
        args += ["--set", f"{name}={value}"]
    for name, values in (vary or {}).items():
        text = values if isinstance(values, str) else ",".join(str(v) for v in values)
        args += ["--vary", f"{name}={text}"]
    return args


def zero_demand():
    return halvorne.Scenario()  # no vehicle ever leaves: mean_time_on_road is missing every day


# (scenario, days, seed, threads, set, vary): each a run the batch runner makes as well.
RUNS = [
    pytest.param(None, 24, 42, 3, None, None, id="example"),
    # Seeds wrap past 2^32 - 1 to 0.
    pytest.param(None, 9, 4294967290, 1, {"CrossingTime": 6}, None, id="wrapping-seeds-set"),
    pytest.param(None, 4, 7, 2, {"RoadLength": 1200},
                 {"CrossingTime": "3:9:3", "CarsScale": [0.5, 1.25]}, id="two-varied"),
    pytest.param(None, 3, 11, 4, {"PeopleScale": 2.5, "cars9": 1000}, {"MoveVariation": [2, 20]},
                 id="scales-and-hours"),
    pytest.param(zero_demand, 5, 1, 2, None, None, id="no-vehicles"),
]


@pytest.fixture
def scenario_file(example, saved):
    def make(kind):
        scenario = example if kind is None else kind()
        return scenario, saved(scenario)
    return make


@pytest.mark.parametrize("kind, days, seed, threads, set_, vary", RUNS)
def test_days_are_the_batch_runners(scenario_file, tmp_path, kind, days, seed, threads, set_, vary):
    scenario, path = scenario_file(kind)
    out = tmp_path / "days.csv"
    batch("--seed", seed, "--replications", days, "--threads", 2, "--days", out, *options(set_, vary), path)
    table = halvorne.run_days(scenario, days, seed, threads, set=set_, vary=vary)
    assert_table_equals_csv(table, out.read_text())


@pytest.mark.parametrize("kind, days, seed, threads, set_, vary", RUNS[1:])
def test_hours_are_the_batch_runners(scenario_file, tmp_path, kind, days, seed, threads, set_, vary):
    scenario, path = scenario_file(kind)
    out = tmp_path / "hours.csv"
    batch("--seed", seed, "--replications", days, "--hourly", out, *options(set_, vary), path)
    table = halvorne.run_hours(scenario, days, seed, threads, set=set_, vary=vary)
    assert_table_equals_csv(table, out.read_text())


@pytest.mark.parametrize("days, seed, threads, vary", [
    (1, 5, None, None),
    (3, 4294967295, 2, None),
    (2, 9, 3, {"CrossingTime": [3, 10]}),  # a sweep's rows begin with their point
])
def test_trace_is_the_batch_runners(example, saved, tmp_path, days, seed, threads, vary):
    path = saved(example)
    out = tmp_path / "trace.csv"
    batch("--seed", seed, "--replications", days, "--trace", out, *options(None, vary), path)
    table = halvorne.trace(example, seed, days, threads, vary=vary)
    assert_table_equals_csv(table, out.read_text())


@pytest.mark.parametrize("days, seed, set_, vary, by_hour", [
    (20, 42, None, {"CrossingTime": [3, 6]}, False),
    (6, 3, {"LorryPercent": 30}, {"BusPercent": "0:40:20", "PeopleScale": [1, 0.5]}, True),
    (1, 8, None, {"CrossingTime": [3, 4]}, False),  # one day: no sd, no interval
    (5, 2, {"Cars": 700}, None, True),              # --by-hour alone gives the long form too
])
def test_sweep_is_the_batch_runners_csv(example, saved, days, seed, set_, vary, by_hour):
    path = saved(example)
    out, _, _ = batch("--seed", seed, "--replications", days, "--format", "csv", *options(set_, vary),
                      *(["--by-hour"] if by_hour else []), path)
    table = halvorne.sweep(example, vary=vary, set=set_, days=days, seed=seed, by_hour=by_hour)
    assert_table_equals_csv(table, out)


def test_the_thread_count_changes_no_number(example):
    one = halvorne.run_hours(example, 7, 99, threads=1, vary={"CrossingTime": [3, 8]})
    many = halvorne.run_hours(example, 7, 99, threads=5, vary={"CrossingTime": [3, 8]})
    assert one.equals(many)


def test_column_types(example):
    days = halvorne.run_days(example, 2, 1, vary={"CarsScale": [1, 1.5], "CrossingTime": [3]})
    floats = {"CarsScale", "avg_time_on_road", "avg_vehicles_on_road", "avg_total_length",
              "mean_vehicles_on_road", "mean_time_on_road"}
    for name, kind in days.dtypes.items():
        assert kind == (np.float64 if name in floats else np.int64), name
    hours = halvorne.run_hours(example, 1, 1)
    means = {"mean_vehicles_on_road", "mean_time_on_road", "mean_people_waiting"}
    for name, kind in hours.dtypes.items():
        assert kind == (np.float64 if name in means else np.int64), name


def test_without_pandas_the_tables_are_structured_arrays(example, monkeypatch):
    with_pandas = [halvorne.run_days(example, 3, 5), halvorne.sweep(example, vary={"CrossingTime": [3, 4]},
                                                                     days=3, seed=5)]
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas now fails
    without = [halvorne.run_days(example, 3, 5), halvorne.sweep(example, vary={"CrossingTime": [3, 4]},
                                                                 days=3, seed=5)]
    for frame, array in zip(with_pandas, without):
        assert isinstance(array, np.ndarray) and array.dtype.names == tuple(frame.columns)
        for name in frame.columns:
            column = frame[name].to_numpy()
            if column.dtype == object:
                assert array[name].tolist() == column.tolist()
            else:
                assert array[name].dtype == column.dtype
                assert np.array_equal(array[name], column, equal_nan=True), name


# Values halvorne-batch refuses, given to set and vary: the same messages, one a line.
@pytest.mark.parametrize("set_, vary", [
    (None, {"CrossingTime": [2, 3, 11]}),
    (None, {"CarsScale": [1, 4]}),
    ({"RoadLength": 499}, {"BusPercent": [50, 95]}),
    ({"LorryPercent": 60}, {"BusPercent": [50]}),
    (None, {"CrossingTime": "3:1:1"}),
    (None, {"CrossingTime": "3,x"}),
    (None, {"CarsScale": "0.5:2:0.0000001"}),
    ({"Crossing": 5}, None),
    ({"CrossingTime": 5}, {"crossingtime": [3, 4]}),
    (None, {"CrossingTime": []}),
])
def test_bad_values_give_the_batch_runners_messages(example, saved, set_, vary):
    expected = batch_error("--seed", 1, *options(set_, vary), saved(example))
    with pytest.raises(ValueError) as raised:
        halvorne.run_days(example, 1, 1, set=set_, vary=vary)
    assert str(raised.value).split("\n") == expected


@pytest.mark.parametrize("call, message", [
    (lambda sc: halvorne.run_days(sc, 0, 1), "days needs a whole number from 1 to 4294967295, not 0"),
    (lambda sc: halvorne.run_days(sc, 2**32, 1), "days needs a whole number from 1 to 4294967295, not 4294967296"),
    (lambda sc: halvorne.run_hours(sc, 1, -1), "seed needs a whole number from 0 to 4294967295, not -1"),
    (lambda sc: halvorne.trace(sc, 1, threads=0), "threads needs a whole number from 1 to 1024, not 0"),
    (lambda sc: halvorne.sweep(sc, days=1, seed=1, threads=1025),
     "threads needs a whole number from 1 to 1024, not 1025"),
])
def test_bad_arguments(example, call, message):
    with pytest.raises(ValueError, match=f"^{message}$"):
        call(example)


@pytest.mark.parametrize("call", [
    lambda sc: halvorne.run_days(sc, 2.0, 1),
    lambda sc: halvorne.run_days(sc, np.array([3, 4]), 1),
    lambda sc: halvorne.run_days(sc, 1, 1, vary={"CrossingTime": [np.array([3, 4])]}),
    lambda sc: halvorne.run_days(sc, True, 1),
    lambda sc: halvorne.run_days(sc, 1, 1, set=[("CrossingTime", 5)]),
    lambda sc: halvorne.run_days(sc, 1, 1, vary={"CrossingTime": 5}),
    lambda sc: halvorne.run_days(sc, 1, 1, set={"CrossingTime": object()}),
])
def test_arguments_of_the_wrong_type(example, call):
    with pytest.raises(TypeError):
        call(example)


def test_long_calls_let_other_threads_run(example):
    # While the days run without the interpreter's lock, this thread goes on: it finds the call
    # still running after work of its own. Were the lock held, it could only look once the call
    # had returned.
    started, done = threading.Event(), threading.Event()

    def run():
        started.set()
        halvorne.run_days(example, 4000, 1, threads=1)
        done.set()

    worker = threading.Thread(target=run)
    worker.start()
    started.wait()
    sum(range(10000))
    still_running = not done.is_set()
    worker.join()
    assert still_running


def test_the_scenario_is_not_changed(example):
    before = example.copy()
    halvorne.run_days(example, 1, 1, set={"CrossingTime": 9}, vary={"Cars": [0, 1000]})
    assert example == before and example.path == str(EXAMPLE)
