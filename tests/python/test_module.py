# SPDX-License-Identifier: MIT
"""The module as a whole: its version is the program's, everything public is documented, and the
documentation's example runs."""

import inspect
import pydoc
import subprocess
import sys

import pytest

import halvorne
from conftest import SOURCE, batch


def test_version_is_the_programs():
    out, _, _ = batch("--version")
    assert out == f"halvorne-batch {halvorne.__version__}\n"


def public(owner):
    return [(name, getattr(owner, name)) for name in dir(owner) if not name.startswith("_")]


def documentation(thing):
    """The docstring without the signature lines pybind11 puts first."""
    lines = (inspect.getdoc(thing) or "").splitlines()
    return "\n".join(line for line in lines if not line.startswith(getattr(thing, "__name__", "\0") + "("))


@pytest.mark.parametrize("name, thing", public(halvorne))
def test_everything_public_is_documented(name, thing):
    if name == "__version__":
        return
    assert documentation(thing).strip(), name
    if inspect.isclass(thing):
        for member, value in vars(thing).items():
            if member.startswith("_"):
                continue
            assert (inspect.getdoc(value) or "").strip(), f"{name}.{member}"


def test_help_reads_like_the_manual_page():
    text = pydoc.render_doc(halvorne.run_days, renderer=pydoc.plaintext)
    for words in ["run_days(scenario, days, seed, threads=None, *, set=None, vary=None)",
                  "halvorne-batch --days", "Returns a pandas DataFrame", "KeyboardInterrupt"]:
        assert words in text


def test_the_documentations_example_runs(tmp_path):
    picture = tmp_path / "sweep.png"
    done = subprocess.run([sys.executable, SOURCE / "docs" / "crossing_time_sweep.py", "--days", "3",
                           "--output", picture], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
