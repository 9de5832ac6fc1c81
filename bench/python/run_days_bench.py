# SPDX-License-Identifier: MIT
"""halvorne.run_days against halvorne-batch --days: the same days of a scenario at the same thread
count, taken in turn so that both see the same machine, and the ratio of their medians.

    PYTHONPATH=build-release/src/python /usr/bin/python3 bench/python/run_days_bench.py \\
        --batch build-release/src/batch/halvorne-batch [--days 10000] [--threads 1,4] [--rounds 7] [SCENARIO]

halvorne-batch is timed as a whole command (start, reading the scenario, the days, writing the
--days file to a temporary folder); run_days as the call, the DataFrame included.
"""

import argparse
import os
import pathlib
import statistics
import subprocess
import tempfile
import time

import halvorne


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("scenario", nargs="?", default=here.parent.parent / "examples" / "example.Sim")
    parser.add_argument("--batch", required=True, help="the halvorne-batch to compare with")
    parser.add_argument("--days", type=int, default=10000)
    parser.add_argument("--threads", default="1,4", help="thread counts, comma-separated")
    parser.add_argument("--rounds", type=int, default=7, help="runs of each, taken in turn")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    scenario = halvorne.Scenario.load(args.scenario)
    print(f"{args.days} days of {args.scenario}, {args.rounds} rounds, halvorne {halvorne.__version__} "
          f"from {halvorne.__file__}")
    print(f"{'threads':>7} {'halvorne-batch s':>17} {'run_days s':>11} {'ratio':>6}")
    with tempfile.TemporaryDirectory() as folder:
        days_file = os.path.join(folder, "days.csv")
        command = [args.batch, "--seed", str(args.seed), "--replications", str(args.days), "--days", days_file,
                   "--no-progress", str(args.scenario)]
        for threads in [int(t) for t in args.threads.split(",")]:
            batch_times, module_times = [], []
            for _ in range(args.rounds):
                start = time.perf_counter()
                subprocess.run(command + ["--threads", str(threads)], check=True, stdout=subprocess.DEVNULL)
                batch_times.append(time.perf_counter() - start)
                start = time.perf_counter()
                table = halvorne.run_days(scenario, args.days, args.seed, threads=threads)
                module_times.append(time.perf_counter() - start)
                assert len(table) == args.days
            b, m = statistics.median(batch_times), statistics.median(module_times)
            print(f"{threads:>7} {b:>17.3f} {m:>11.3f} {m / b:>6.3f}")


if __name__ == "__main__":
    main()
