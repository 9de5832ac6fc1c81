# SPDX-License-Identifier: MIT
"""Ctrl-C during a long call: a child interpreter running days is sent SIGINT and raises
KeyboardInterrupt from the call, which stops once every worker has finished its day."""

import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

from conftest import EXAMPLE

CHILD = textwrap.dedent("""
    import signal, sys, time
    import halvorne
    # As an interactive interpreter has it, also where the parent ignores SIGINT.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sc = halvorne.Scenario.load(sys.argv[1])
    call = {
        "run_days": lambda: halvorne.run_days(sc, 500_000, 1, threads=2),
        "sweep": lambda: halvorne.sweep(sc, vary={"CrossingTime": [3, 10]}, days=1_000_000, seed=1, threads=2,
                                        by_hour=True),
    }[sys.argv[2]]
    print("running", flush=True)
    try:
        call()
        print("finished", flush=True)
    except KeyboardInterrupt:
        print("interrupted", flush=True)
""")


@pytest.mark.parametrize("call", ["run_days", "sweep"])
def test_ctrl_c_raises_keyboard_interrupt(call):
    child = subprocess.Popen([sys.executable, "-c", CHILD, str(EXAMPLE), call], stdout=subprocess.PIPE, text=True,
                             env=os.environ)
    try:
        assert child.stdout.readline() == "running\n"
        time.sleep(0.5)  # into the call: its days take minutes
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=120)
        took = time.monotonic() - sent
    finally:
        child.kill()
        child.wait()
    assert out == "interrupted\n", out
    assert child.returncode == 0
    print(f"{call}: KeyboardInterrupt {took * 1000:.0f} ms after SIGINT")
