#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The statistics of halvorne-batch's summaries recomputed from its --days and --hourly files with
numpy, scipy and mpmath: intervals at any level, quantiles, the pooled time on the road, the
differences to any baseline with what the pairing bought, every pair with Bonferroni intervals
and Holm-adjusted p-values, runs until precise, and shards merged in any order.

    statistics_check.py HALVORNE_BATCH EXAMPLE.Sim
"""
import csv
import io
import itertools
import json
import math
import os
import random
import subprocess
import sys
import tempfile

import mpmath
import numpy as np
from scipy import stats

BATCH, EXAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
failures = []
checked = 0


def close(got, want, what, rel=1e-9):
    """Numbers from two computations of the same thing: equal to rounding, NaN and None alike."""
    global checked
    checked += 1
    if got is None or want is None or (isinstance(want, float) and math.isnan(want)):
        ok = (got is None or (isinstance(got, float) and math.isnan(got))) and (
            want is None or (isinstance(want, float) and math.isnan(want)))
    else:
        ok = abs(got - want) <= rel * max(1.0, abs(want))
    if not ok:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def run(*args, folder):
    done = subprocess.run([BATCH, "--no-progress", *args], cwd=folder, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"halvorne-batch {' '.join(args)}: exit {done.returncode}: {done.stderr}")
    return done.stdout


def read_table(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    return rows


def number(text):
    return float("nan") if text == "" else float(text)


DAILY = ["total_vehicles", "max_time_on_road", "avg_time_on_road", "max_vehicles_on_road",
         "avg_vehicles_on_road", "max_total_length", "avg_total_length", "mean_vehicles_on_road",
         "mean_time_on_road", "vehicles_left", "people_crossed", "longest_queue", "turned_away_vehicles"]
HOURLY = ["vehicles_entered", "vehicles_left", "mean_vehicles_on_road", "max_vehicles_on_road",
          "mean_time_on_road", "people_arrived", "people_crossed", "mean_people_waiting", "longest_queue",
          "held_minutes", "turned_away_vehicles"]


def by_point(rows, points):
    """Each point's days in day order: {point: [row, ...]}."""
    table = {p: [] for p in range(1, points + 1)}
    for r in rows:
        table[int(r.get("point", 1))].append(r)
    for days in table.values():
        days.sort(key=lambda r: int(r["replication"]))
    return table


def interval(values, level):
    """n, mean, sd and the Student's t interval at `level`, of the values that are not NaN."""
    v = np.array([x for x in values if not math.isnan(x)])
    n = len(v)
    if n == 0:
        return n, float("nan"), float("nan"), float("nan"), float("nan")
    mean = float(np.mean(v))
    if n < 2:
        return n, mean, float("nan"), float("nan"), float("nan")
    sd = float(np.std(v, ddof=1))
    half = stats.t.ppf(1 - (1 - level) / 2, n - 1) * sd / math.sqrt(n)
    return n, mean, sd, mean - half, mean + half


def check_figure(got, values, level, key, what, quantiles=()):
    n, mean, sd, low, high = interval(values, level)
    close(got["n"], n, what + " n", 0)
    close(got["mean"], mean, what + " mean")
    close(got["sd"], sd, what + " sd")
    close(got[key + "_low"], low, what + " low")
    close(got[key + "_high"], high, what + " high")
    present = sorted(x for x in values if not math.isnan(x))
    for q in quantiles:
        want = float(np.quantile(present, float(q))) if present else None
        close(got["quantiles"][q], want, f"{what} quantile {q}")


def pooled(days, level):
    """The time on the road of every leaver over their number, and the delta method's interval."""
    t = np.array([0.0 if math.isnan(m) else round(m * l) for m, l in days])
    l = np.array([l for _, l in days])
    n = len(t)
    ratio = t.sum() / l.sum() if l.sum() else float("nan")
    if n < 2 or not l.sum():
        return n, ratio, float("nan"), float("nan"), float("nan")
    se = math.sqrt(np.var(t - ratio * l, ddof=1) / n) / l.mean()
    half = stats.t.ppf(1 - (1 - level) / 2, n - 1) * se
    return n, ratio, se, ratio - half, ratio + half


def holm(p):
    """Holm's step-down adjustment, NaN left out."""
    order = sorted((i for i in range(len(p)) if not math.isnan(p[i])), key=lambda i: p[i])
    adjusted, running = list(p), 0.0
    for k, i in enumerate(order):
        running = max(running, min(1.0, (len(order) - k) * p[i]))
        adjusted[i] = running
    return adjusted


def paired(a, b):
    """The differences b - a over the days both have, in day order."""
    return [y - x for x, y in zip(a, b) if not math.isnan(x) and not math.isnan(y)]


def check_sweep(folder, args, level, key, quantiles, baseline, compare, by_hour):
    """One sweep's JSON summary against its --days (and --hourly) files."""
    text = run(*args, "--days", "days.csv", *(["--hourly", "hours.csv"] if by_hour else []), "--format", "json",
               EXAMPLE, folder=folder)
    summary = json.loads(text)
    points = len(summary["points"])
    days = by_point(read_table(os.path.join(folder, "days.csv")), points)
    hours = None
    if by_hour:
        hours = {p: {} for p in days}
        for r in read_table(os.path.join(folder, "hours.csv")):
            hours[int(r["point"])].setdefault(int(r["hour"]), []).append(r)
    close(summary["confidence"], level, "confidence", 0)
    column = lambda p, f: [number(r[f]) for r in days[p]]
    for entry in summary["points"]:
        p = entry["point"]
        for f in DAILY:
            check_figure(entry["figures"][f], column(p, f), level, key, f"point {p} {f}", quantiles)
        n, ratio, se, low, high = pooled(list(zip(column(p, "mean_time_on_road"), column(p, "vehicles_left"))), level)
        got = entry["pooled"]["time_on_road"]
        close(got["n"], n, f"point {p} pooled n", 0)
        close(got["mean"], ratio, f"point {p} pooled")
        close(got["se"], se, f"point {p} pooled se")
        close(got[key + "_low"], low, f"point {p} pooled low")
        close(got[key + "_high"], high, f"point {p} pooled high")
        if p == baseline:
            if entry["difference"] is not None:
                failures.append(f"point {p} is the baseline but has a difference")
            continue
        for f in DAILY:
            d = paired(column(baseline, f), column(p, f))
            check_figure(entry["difference"][f], d, level, key, f"point {p} - {baseline} {f}", quantiles)
            a = [x for x in column(baseline, f) if not math.isnan(x)]
            b = [x for x in column(p, f) if not math.isnan(x)]
            var_d = np.var(d, ddof=1) if len(d) > 1 else float("nan")
            crn = (np.var(a, ddof=1) + np.var(b, ddof=1)) / var_d if len(a) > 1 and len(b) > 1 and var_d > 0 else None
            close(entry["difference"][f]["crn_factor"], crn, f"point {p} {f} crn factor")
        if by_hour:
            for h in (0, 8, 17):
                rows = sorted(hours[p][h], key=lambda r: int(r["replication"]))
                for f in ("vehicles_entered", "mean_time_on_road", "longest_queue"):
                    check_figure(entry["hours"][h]["figures"][f], [number(r[f]) for r in rows], level, key,
                                 f"point {p} hour {h} {f}", quantiles)
                m = [number(r["mean_time_on_road"]) for r in rows]
                left = [number(r["vehicles_left"]) for r in rows]
                close(entry["hours"][h]["pooled"]["time_on_road"]["mean"], pooled(list(zip(m, left)), level)[1],
                      f"point {p} hour {h} pooled")
    if compare:
        pairs = list(itertools.combinations(range(1, points + 1), 2))
        family = 1 - (1 - level) / len(pairs)
        for f in DAILY:
            p_raw = []
            for first, second in pairs:
                d = paired(column(first, f), column(second, f))
                p_raw.append(float(stats.ttest_1samp(d, 0).pvalue) if len(d) > 1 and np.std(d) > 0 else
                             (float("nan") if len(d) < 2 else (1.0 if np.mean(d) == 0 else 0.0)))
            adjusted = holm(p_raw)
            for k, (first, second) in enumerate(pairs):
                c = summary["comparisons"][k]
                if c["points"] != [first, second]:
                    failures.append(f"comparison {k} is of {c['points']}, not {[first, second]}")
                d = paired(column(first, f), column(second, f))
                check_figure(c["figures"][f], d, family, key, f"pair {second} - {first} {f}")
                close(c["figures"][f]["p"], p_raw[k], f"pair {second} - {first} {f} p", 1e-7)
                close(c["figures"][f]["p_holm"], adjusted[k], f"pair {second} - {first} {f} p_holm", 1e-7)
    return summary, text


def check_quantile_accuracy(folder):
    """The intervals' Student's t factors against mpmath's t quantiles at 30 digits."""
    mpmath.mp.dps = 30
    for level, days in (("0.99", 2), ("0.995", 3), ("0.9", 12), ("0.999", 40)):
        summary = json.loads(run("--seed", "9", "--replications", str(days), "--confidence", level, "--format", "json",
                                 EXAMPLE, folder=folder))
        key = "ci" + format(float(level) * 100, "g") + "_"
        f = summary["figures"]["total_vehicles"]
        tail = (1 - mpmath.mpf(level)) / 2
        nu = days - 1
        # The upper quantile of t(nu): the root of the regularised incomplete beta's tail.
        t = mpmath.findroot(lambda x: mpmath.betainc(nu / 2, mpmath.mpf(1) / 2, 0, nu / (nu + x * x),
                                                     regularized=True) / 2 - tail, 2)
        factor = (f[key + "high"] - f["mean"]) / (f["sd"] / math.sqrt(days))
        close(factor, float(t), f"t quantile at {level} with {nu} degrees of freedom", 1e-12)


def check_until(folder):
    """Each point stops at the first block that meets every target, or at the most days."""
    block, most = 5, 150
    args = ["--seed", "21", "--replications", str(block), "--vary", "CrossingTime=3,6,9", "--until",
            "mean_time_on_road:0.6%", "--until", "diff:longest_queue:0.45", "--max-days", str(most)]
    outputs = set()
    for threads in ("1", "4"):
        text = run(*args, "--threads", threads, "--days", "days.csv", "--format", "json", EXAMPLE, folder=folder)
        with open(os.path.join(folder, "days.csv")) as f:
            outputs.add(text + f.read())
    if len(outputs) != 1:
        failures.append("--until runs differ with the thread count")
    summary = json.loads(text)
    rows = read_table(os.path.join(folder, "days.csv"))
    days = by_point(rows, 3)
    column = lambda p, f, n: [number(r[f]) for r in days[p][:n]]

    def met(p, n):
        _, mean, _, low, high = interval(column(p, "mean_time_on_road", n), 0.95)
        if not (high - low) / 2 <= 0.006 * abs(mean):
            return False
        if p == 1:
            return True
        _, _, _, low, high = interval(paired(column(1, "longest_queue", n), column(p, "longest_queue", n)), 0.95)
        return (high - low) / 2 <= 0.45

    ran = {p: len(days[p]) for p in days}
    others = max(ran[2], ran[3])
    for p in (2, 3):
        stop = next((n for n in range(block, most + 1, block) if met(p, n)), most)
        close(ran[p], stop, f"--until: days of point {p}", 0)
        close(summary["points"][p - 1]["targets_met"], bool(met(p, stop)), f"--until: point {p} met", 0)
    # The baseline runs while a difference needs it, and on for its own target.
    own = next((n for n in range(block, most + 1, block) if met(1, n)), most)
    close(ran[1], max(own, others), "--until: days of the baseline", 0)
    # The days file holds the days as they ran: block by block, each block's points in order.
    order = [(int(r["point"]), int(r["replication"])) for r in rows]
    want = [(p, d) for b in range(0, most, block) for p in (1, 2, 3) for d in range(b, b + block) if d < ran[p]]
    if order != want:
        failures.append("--until: the days file is not in block order")
    for entry in summary["points"]:
        check_figure(entry["figures"]["mean_time_on_road"], column(entry["point"], "mean_time_on_road", ran[entry["point"]]),
                     0.95, "ci95", f"--until point {entry['point']} mean_time_on_road")
    return ran


def check_merge(folder):
    """Shards merged in any order give the unsharded summary with every option of the summary."""
    plan = ["--seed", "5", "--replications", "7", "--vary", "CrossingTime=3,6,9", "--by-hour"]
    options = ["--confidence", "0.9", "--quantiles", "0.25,0.5,0.75", "--baseline", "3", "--compare", "all",
               "--format", "json"]
    whole = run(*plan, *options, EXAMPLE, folder=folder)
    parts = []
    for k in range(1, 5):
        run(*plan, "--shard", f"{k}/4", "--partial", f"part-{k}.json", EXAMPLE, folder=folder)
        parts.append(f"part-{k}.json")
    for order in (parts, parts[::-1], random.Random(3).sample(parts, 4)):
        done = subprocess.run([BATCH, "merge", *options, *order], cwd=folder, capture_output=True, text=True)
        if done.returncode != 0 or done.stdout != whole:
            failures.append(f"merge of {order} with the summary's options differs from the run: {done.stderr}")


with tempfile.TemporaryDirectory() as folder:
    # Three points, another baseline, every pair, quantiles, at 99%; some days without leavers.
    check_sweep(folder, ["--seed", "11", "--replications", "25", "--vary", "CrossingTime=3,6,9", "--confidence",
                         "0.99", "--quantiles", "0,0.05,0.5,0.95,1", "--baseline", "2", "--compare", "all"],
                0.99, "ci99", ("0", "0.05", "0.5", "0.95", "1"), 2, True, False)
    check_sweep(folder, ["--seed", "3", "--replications", "30", "--set", "Cars=0", "--set", "Cars9=1", "--vary",
                         "People=0,5", "--quantiles", "0.1,0.9", "--compare", "all"],
                0.95, "ci95", ("0.1", "0.9"), 1, True, False)
    # By the hour, at 99.5%; and samples of two days and of one.
    check_sweep(folder, ["--seed", "8", "--replications", "6", "--vary", "CrossingTime=4,8", "--by-hour",
                         "--confidence", "0.995", "--quantiles", "0.5", "--baseline", "2"],
                0.995, "ci99.5", ("0.5",), 2, False, True)
    check_sweep(folder, ["--seed", "4", "--replications", "2", "--vary", "CrossingTime=3,10", "--quantiles", "0.3",
                         "--compare", "all"], 0.95, "ci95", ("0.3",), 1, True, False)
    check_sweep(folder, ["--seed", "4", "--replications", "1", "--vary", "CrossingTime=3,10", "--quantiles", "0.3"],
                0.95, "ci95", ("0.3",), 1, False, False)
    # A large sample: 600 days of two points.
    check_sweep(folder, ["--seed", "77", "--replications", "600", "--vary", "MoveVariation=2,20", "--confidence",
                         "0.999", "--quantiles", "0.01,0.25,0.99", "--compare", "all"],
                0.999, "ci99.9", ("0.01", "0.25", "0.99"), 1, True, False)
    check_quantile_accuracy(folder)
    ran = check_until(folder)
    check_merge(folder)

if failures:
    print(f"{len(failures)} of {checked} numbers differ:")
    for f in failures[:40]:
        print("  " + f)
    sys.exit(1)
print(f"{checked} numbers of the summaries agree with numpy, scipy and mpmath; --until ran {ran} days")
