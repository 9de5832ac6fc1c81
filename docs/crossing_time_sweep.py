#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Sweeps the crossing time of a scenario from 3 to 10 minutes and plots the mean time on the road
of the vehicles, with its 95% interval, against it: the picture of the README.

    python3 docs/crossing_time_sweep.py [--days N] [--seed S] [--output FILE] [SCENARIO]

SCENARIO defaults to the shipped example. Every crossing time runs the same days (day r with the
seed S + r), so the curve shows the crossing time's effect, not the days' luck.
"""

import argparse
import pathlib

import matplotlib

matplotlib.use("Agg")  # a file, no window
import matplotlib.pyplot as plt  # noqa: E402

import halvorne  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("scenario", nargs="?", default=HERE.parent / "examples" / "example.Sim")
    parser.add_argument("--days", type=int, default=20, help="days of every crossing time (default 20)")
    parser.add_argument("--seed", type=int, default=42, help="seed of the first day (default 42)")
    parser.add_argument("--output", default=HERE / "crossing-time-sweep.png", help="the PNG written")
    args = parser.parse_args()

    scenario = halvorne.Scenario.load(args.scenario)
    summary = halvorne.sweep(scenario, vary={"CrossingTime": range(3, 11)}, days=args.days, seed=args.seed)
    time = summary[summary["figure"] == "mean_time_on_road"]

    figure, axes = plt.subplots(figsize=(7, 4.2), dpi=100)
    axes.fill_between(time["CrossingTime"], time["ci95_low"], time["ci95_high"], alpha=0.3,
                      label="95% interval of the mean")
    axes.errorbar(time["CrossingTime"], time["mean"], yerr=[time["mean"] - time["ci95_low"], time["ci95_high"] - time["mean"]],
                  marker="o", capsize=4, label="mean over the days")
    axes.set_xlabel("Crossing time (minutes)")
    axes.set_ylabel("Time on the road (minutes)")
    axes.set_title(f"{pathlib.Path(args.scenario).name}: {args.days} days per crossing time, seeds from {args.seed}")
    axes.grid(alpha=0.3)
    axes.legend()
    figure.tight_layout()
    figure.savefig(args.output)
    print(f"{args.output}: mean time on the road {time['mean'].iloc[0]:.2f} to {time['mean'].iloc[-1]:.2f} minutes")


if __name__ == "__main__":
    main()
