# SPDX-License-Identifier: MIT
"""What the module's tests share: the batch runner of the same build, the example scenario,
and the comparison of a table with the CSV text halvorne-batch writes."""

import csv
import io
import math
import os
import pathlib
import subprocess

import numpy as np
import pytest

import halvorne


def _required(variable):
    value = os.environ.get(variable)
    if not value:
        raise pytest.UsageError(f"{variable} is not set: run these tests through CTest (ctest -R python_)")
    return value


BATCH = _required("HALVORNE_BATCH")
SOURCE = pathlib.Path(_required("HALVORNE_SOURCE"))
EXAMPLE = SOURCE / "examples" / "example.Sim"


def pytest_report_header():
    return f"halvorne {halvorne.__version__} from {halvorne.__file__}; halvorne-batch {BATCH}"


def batch(*args, check=True, cwd=None):
    """Runs halvorne-batch with `args`; returns (stdout, stderr lines without the program's name)."""
    done = subprocess.run([BATCH, "--no-progress", *map(str, args)], capture_output=True, cwd=cwd)
    if check and done.returncode != 0:
        raise AssertionError(f"halvorne-batch {' '.join(map(str, args))} ended with {done.returncode}:\n"
                             + done.stderr.decode(errors="replace"))
    lines = [line.removeprefix("halvorne-batch: ") for line in done.stderr.decode().splitlines()]
    return done.stdout.decode(), lines, done.returncode


def batch_error(*args):
    """The messages halvorne-batch refuses `args` with (status 2), one a line."""
    _, lines, status = batch(*args, check=False)
    assert status == 2, f"halvorne-batch {' '.join(map(str, args))}: status {status}, not 2"
    return lines


def read_csv(path_or_text):
    text = path_or_text.read_text() if isinstance(path_or_text, pathlib.Path) else path_or_text
    reader = csv.reader(io.StringIO(text))
    header = next(reader)
    return header, list(reader)


def assert_table_equals_csv(table, csv_text):
    """Every column of `table` (a DataFrame or a structured array) holds, row by row, the double that
    Python's float() reads from halvorne-batch's text (NaN for an empty field): the same doubles, as
    halvorne-batch writes the shortest text that reads back as each."""
    header, rows = read_csv(csv_text)
    names = list(table.columns) if hasattr(table, "columns") else list(table.dtype.names)
    assert names == header
    assert len(table) == len(rows)
    for c, name in enumerate(header):
        fields = [row[c] for row in rows]
        column = np.asarray(table[name])
        if column.dtype.kind in "OU":
            assert [str(v) for v in column] == fields, f"column {name}"
            continue
        expected = np.array([float(f) if f != "" else math.nan for f in fields])
        actual = column.astype(np.float64)
        same = (actual == expected) | (np.isnan(actual) & np.isnan(expected))
        if not same.all():
            i = int(np.argmin(same))
            raise AssertionError(f"column {name}, row {i}: {actual[i]!r}, halvorne-batch wrote {fields[i]!r}")


@pytest.fixture
def example():
    return halvorne.Scenario.load(str(EXAMPLE))


@pytest.fixture
def saved(tmp_path):
    """Saves a scenario into the test's folder and returns its path, as halvorne-batch takes it."""
    def save(scenario, name="scenario.Sim"):
        path = str(tmp_path / name)
        scenario.save(path)
        return path
    return save
