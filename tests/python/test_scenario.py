# SPDX-License-Identifier: MIT
"""halvorne.Scenario: the defaults, values by the names of --set, the demand table, loading and
saving scenario files, and the batch runner's checks and messages for every value refused."""

import copy
import os
import pathlib

import numpy as np
import pytest

import halvorne
from conftest import EXAMPLE, batch, batch_error

DEFAULTS = {"LorryPercent": 10, "BusPercent": 10, "MoveForward": 80, "MoveVariation": 10, "RoadLength": 1000,
            "CrossingTime": 3}


def example_lines():
    return [int(line) for line in EXAMPLE.read_text().splitlines()]


def test_defaults():
    sc = halvorne.Scenario()
    assert sc.parameters == DEFAULTS and list(sc.parameters) == list(DEFAULTS)  # file order
    assert sc.path is None
    assert sc.demand.shape == (2, 24) and not sc.demand.any()


def test_load_reads_the_file_in_its_order(example):
    lines = example_lines()
    assert list(example.parameters.values()) == lines[:6]
    assert example.demand[0].tolist() == lines[6::2] and example.demand[1].tolist() == lines[7::2]
    assert example.path == str(EXAMPLE)


@pytest.mark.parametrize("name, expected", [
    ("CrossingTime", lambda lines: lines[5]),
    ("crossingtime", lambda lines: lines[5]),
    ("ROADLENGTH", lambda lines: lines[4]),
    ("Cars1", lambda lines: lines[6]),
    ("cars9", lambda lines: lines[6 + 2 * 8]),     # the hour from 8:00 to 9:00
    ("People24", lambda lines: lines[7 + 2 * 23]),
    ("Cars", lambda lines: lines[6::2]),
    ("people", lambda lines: lines[7::2]),
])
def test_values_by_name(example, name, expected):
    value = example[name]
    want = expected(example_lines())
    if isinstance(want, list):
        assert value.tolist() == want
        with pytest.raises(ValueError):
            value[0] = 1  # a copy that cannot be changed by mistake
    else:
        assert isinstance(value, int) and value == want


@pytest.mark.parametrize("name, value, check", [
    ("CrossingTime", 5, lambda sc: sc["CrossingTime"] == 5),
    ("moveforward", np.int64(200), lambda sc: sc["MoveForward"] == 200),
    ("Cars9", 0, lambda sc: sc.demand[0, 8] == 0),
    ("People", 7, lambda sc: (sc.demand[1] == 7).all()),
    ("CarsScale", 1.5, lambda sc: sc["Cars9"] == 450 and sc["Cars1"] == 18),
    ("PeopleScale", "0.5", lambda sc: sc["People9"] == 45),
])
def test_setting_a_value(example, name, value, check):
    example[name] = value
    assert check(example)


def test_a_scale_halves_to_even():
    sc = halvorne.Scenario()
    sc["Cars"] = 5
    sc["CarsScale"] = 0.5  # 2.5 rounds to 2
    assert (sc["Cars"] == 2).all()
    sc["Cars"] = 7
    sc["CarsScale"] = "0.5"  # 3.5 rounds to 4
    assert (sc["Cars"] == 4).all()


# A value given to sc[NAME] = VALUE is refused with the message halvorne-batch gives for
# --set NAME=VALUE, without the option it names first; the scenario stays as it was.
@pytest.mark.parametrize("name, value, args, origin", [
    ("CrossingTime", 2, ["--set", "CrossingTime=2"], "--set CrossingTime=2: "),
    ("RoadLength", 5001, ["--set", "RoadLength=5001"], "--set RoadLength=5001: "),
    ("cars9", 1001, ["--set", "cars9=1001"], "--set Cars9=1001: "),
    ("People", -1, ["--set", "People=-1"], "--set People=-1: "),
    ("CarsScale", 4, ["--set", "CarsScale=4"], "--set CarsScale=4: "),
    ("CarsScale", 10.5, ["--set", "CarsScale=10.5"], "--set CarsScale=10.5: "),
    ("CarsScale", "1.2345678", ["--set", "CarsScale=1.2345678"], "--set CarsScale=1.2345678: "),
    ("CrossingTime", "abc", ["--set", "CrossingTime=abc"], "--set CrossingTime=abc: "),
    ("CrossingTime", 5.0, ["--set", "CrossingTime=5.0"], "--set CrossingTime=5.0: "),
    ("RoadLength", "$1F4", ["--set", "RoadLength=$1F4"], "--set RoadLength=$1F4: "),  # plain digits only
    ("Crossing", 5, ["--set", "Crossing=5"], "--set Crossing=5: "),
    ("", 5, ["--set", "=5"], "--set =5: "),
    # The percentage rule names both shares, each as it stands.
    ("BusPercent", 95, ["--set", "LorryPercent=10", "--set", "BusPercent=95"],
     "--set LorryPercent=10, --set BusPercent=95: "),
    ("LorryPercent", 91, ["--set", "LorryPercent=91", "--set", "BusPercent=10"],
     "--set LorryPercent=91, --set BusPercent=10: "),
])
def test_refused_values_give_the_batch_runners_messages(example, saved, name, value, args, origin):
    messages = batch_error("--seed", 1, *args, saved(example))
    assert all(m.startswith(origin) for m in messages)
    before = example.copy()
    with pytest.raises(ValueError) as raised:
        example[name] = value
    assert str(raised.value).split("\n") == [m.removeprefix(origin) for m in messages]
    assert example == before


def test_unknown_names_when_reading(example):
    with pytest.raises(ValueError, match="^unknown name 'Cars25' \\(RoadLength, .*PeopleScale\\)$"):
        example["Cars25"]
    with pytest.raises(ValueError, match="^CarsScale scales the demand"):
        example["CarsScale"]
    with pytest.raises(TypeError):
        example[3]
    with pytest.raises(TypeError):
        example["CrossingTime"] = True
    with pytest.raises(TypeError):
        example["CrossingTime"] = np.array([5, 6])


def test_percentages_can_be_moved_in_turn(example):
    example["LorryPercent"] = 0
    example["BusPercent"] = 100
    assert example["BusPercent"] == 100


def test_setting_the_demand(example, saved):
    demand = example.demand.copy()
    demand[0, 8] = 1000
    demand[1] = 3
    example.demand = demand
    assert (example.demand == demand).all()
    # Every faulty value is told, each as --set of its hour tells it.
    demand[0, 0], demand[1, 23] = 1001, -5
    messages = batch_error("--seed", 1, "--set", "Cars1=1001", "--set", "People24=-5", saved(example))
    with pytest.raises(ValueError) as raised:
        example.demand = demand
    assert str(raised.value).split("\n") == [m.split(": ", 1)[1] for m in messages]
    with pytest.raises(ValueError) as raised:
        example.demand = demand.astype(float) + 0.5
    assert str(raised.value).startswith("Cars1 needs a whole number, not '1001.5'")
    with pytest.raises(ValueError, match="^demand takes 2 x 24 values"):
        example.demand = demand[0]
    assert example.demand[0, 8] == 1000


def test_save_writes_what_load_reads(example, tmp_path):
    path = tmp_path / "copy.Sim"
    example.save(path)
    assert path.read_bytes() == EXAMPLE.read_bytes()  # 54 lines, CR LF, as the program saves
    assert example.path == str(path)
    again = halvorne.Scenario.load(path)
    assert again == example and again is not example
    changed = copy.deepcopy(again)
    changed["Cars24"] = 0
    assert changed != again and again["Cars24"] != 0


def test_the_module_and_halvorne_batch_read_a_saved_scenario_alike(tmp_path):
    sc = halvorne.Scenario()
    sc["Cars"] = 100
    sc.save(tmp_path / "s.Sim")
    out, _, _ = batch("--seed", 3, "--format", "csv", tmp_path / "s.Sim")
    assert out.splitlines()[1].startswith(f"{tmp_path / 's.Sim'},3,1,total_vehicles,1,")


def test_save_fails_whole(example, tmp_path):
    with pytest.raises(FileNotFoundError, match="File not found"):
        example.save(tmp_path / "no-folder" / "x.Sim")
    with pytest.raises(IsADirectoryError):
        example.save(tmp_path)
    assert example.path == str(EXAMPLE)


LINES = EXAMPLE.read_bytes().split(b"\r\n")[:54]


# Files halvorne-batch refuses: Scenario.load gives its messages, one a line, without its name.
@pytest.mark.parametrize("content", [
    pytest.param(b"\r\n".join(LINES[:53]) + b"\r\n", id="53-lines"),
    pytest.param(b"\r\n".join(LINES + [b"1"]) + b"\r\n", id="55-lines"),
    pytest.param(b"\r\n".join(LINES[:9] + [b"12 abc"] + LINES[10:]), id="not-a-number"),
    pytest.param(b"\xef\xbb\xbf" + b"\r\n".join(LINES), id="byte-order-mark"),
    pytest.param(b"\r\n".join([b"10", b"10", b"80", b"10", b"499", b"2"] + LINES[6:20] + [b"1200"] + LINES[21:]),
                 id="values-out-of-range"),
    pytest.param(b"\r\n".join([b"60", b"50"] + LINES[2:]), id="percentages"),
])
def test_files_refused_with_the_batch_runners_messages(tmp_path, content):
    path = tmp_path / "bad.Sim"
    path.write_bytes(content)
    messages = batch_error("--seed", 1, path)
    with pytest.raises(ValueError) as raised:
        halvorne.Scenario.load(path)
    assert str(raised.value).split("\n") == messages


@pytest.mark.parametrize("make, error", [
    (lambda tmp: tmp / "missing.Sim", FileNotFoundError),
    (lambda tmp: tmp, IsADirectoryError),
    (lambda tmp: (os.mkfifo(tmp / "fifo"), tmp / "fifo")[1], OSError),
])
def test_files_that_cannot_be_read(tmp_path, make, error):
    path = make(tmp_path)
    messages = batch_error("--seed", 1, path)
    with pytest.raises(error) as raised:
        halvorne.Scenario.load(pathlib.Path(path))
    assert [str(raised.value)] == messages


def test_names_are_printable_in_messages(tmp_path):
    path = tmp_path / "bad\x1b[31m.Sim"
    path.write_bytes(b"1\r\n")
    messages = batch_error("--seed", 1, path)
    with pytest.raises(ValueError) as raised:
        halvorne.Scenario.load(path)
    assert str(raised.value).split("\n") == messages and "\\x1B" in messages[0]


def test_repr(example):
    assert repr(example).startswith(f"<halvorne.Scenario {str(EXAMPLE)!r}: LorryPercent=10 BusPercent=10 ")
    assert repr(halvorne.Scenario()).endswith("CrossingTime=3, 0 cars and 0 people a day>")
