# SPDX-License-Identifier: MIT
"""halvorne.Simulation: a day stepped minute by minute is the day halvorne-batch runs with that seed,
row for row of its --trace, and its minute reports add up to the day's and the hours' figures."""

import numpy as np
import pytest

import halvorne
from conftest import batch, read_csv


def heavy():
    sc = halvorne.Scenario()
    sc["RoadLength"] = 500
    sc["MoveForward"] = 50
    sc["Cars"] = 1000
    sc["People"] = 1000  # a full road, vehicles turned away, the crossing busy
    sc["BusPercent"] = 40
    sc["LorryPercent"] = 60
    return sc


SCENARIOS = [pytest.param(None, 42, id="example"), pytest.param(None, 4294967295, id="last-seed"),
             pytest.param(heavy, 7, id="full-road")]


@pytest.fixture
def scenario(example):
    return lambda kind: example if kind is None else kind()


@pytest.mark.parametrize("kind, seed", SCENARIOS)
def test_stepping_gives_the_trace(scenario, saved, tmp_path, kind, seed):
    sc = scenario(kind)
    out = tmp_path / "trace.csv"
    batch("--seed", seed, "--trace", out, saved(sc))
    header, rows = read_csv(out)
    assert header[0] == "replication"

    sim = halvorne.Simulation(sc, seed)
    assert sim.clock == (0, 0) and sim.minutes == 0 and not sim.day_done
    for tick, row in enumerate(rows, start=1):
        report = sim.tick()
        assert report.tick == tick == sim.minutes
        stepped = sim.trace_row()
        assert list(stepped) == header[1:]
        # The trace's text is the shortest that reads back as each double: compared as doubles.
        assert [float(v) for v in stepped.values()] == [float(v) for v in row[1:]], f"tick {tick}"
        assert (stepped["hour"], stepped["minute"]) == sim.clock

        # What the state shows agrees with the row and with the minute's report.
        vehicles = sim.vehicles
        assert len(vehicles) == stepped["vehicles"] == report.vehicles_on_road
        assert int(vehicles["position"].sum()) == stepped["position_sum"] == report.position_sum
        assert report.total_length == int(np.where(vehicles["kind"] == 0, 5, 10).sum())
        assert sim.people_waiting == len(sim.wait_times) == stepped["people"] == report.people_waiting
        assert (sim.cars, sim.buses, sim.lorries) == (stepped["cars"], stepped["buses"], stepped["lorries"])
        assert sim.crossing_countdown == stepped["countdown"]
        assert sim.crossing_active == bool(stepped["crossing_active"])
        assert sim.turned_away_vehicles == stepped["turned_away"]
        assert int(report.leaving_times.sum()) == report.time_on_road_left
        assert len(report.leaving_times) == report.vehicles_left
    assert sim.day_done and sim.clock == (24, 0)
    with pytest.raises(RuntimeError, match="the day is over"):
        sim.tick()
    assert list(sim) == []


@pytest.mark.parametrize("kind, seed", SCENARIOS)
def test_minute_reports_add_up_to_the_days_figures(scenario, kind, seed):
    sc = scenario(kind)
    sim = halvorne.Simulation(sc, seed)
    reports = [report.as_dict() for report in sim]
    assert len(reports) == 1440

    def total(field, minutes=slice(None)):
        return sum(r[field] for r in reports[minutes])

    day = halvorne.run_days(sc, 1, seed).iloc[0]
    stats = sim.stats
    for key in stats:
        assert stats[key] == day[key], key
    assert total("vehicles_entered") == day["total_vehicles"]
    assert total("vehicles_left") == day["vehicles_left"]
    assert total("people_crossed") == day["people_crossed"]
    assert total("vehicles_turned_away") == day["turned_away_vehicles"]
    assert max(r["queue_before_crossing"] for r in reports) == day["longest_queue"]
    assert total("vehicles_on_road") / 1440 == day["mean_vehicles_on_road"]

    hours = halvorne.run_hours(sc, 1, seed)
    for hour in range(24):
        minutes = slice(60 * hour, 60 * hour + 60)
        row = hours.iloc[hour]
        assert total("vehicles_entered", minutes) == row["vehicles_entered"]
        assert total("people_arrived", minutes) == row["people_arrived"]
        assert total("traffic_held", minutes) == row["held_minutes"]
        assert max(r["vehicles_after_arrivals"] for r in reports[minutes]) == row["max_vehicles_on_road"]
        assert total("people_waiting", minutes) / 60 == row["mean_people_waiting"]


def test_the_scenario_is_copied(example):
    sim = halvorne.Simulation(example, 3)
    example["Cars"] = 0
    for _ in range(600):
        sim.tick()
    assert len(sim.vehicles) > 0


def test_a_report_and_its_fields():
    sim = halvorne.Simulation(heavy(), 1)
    report = sim.tick()
    fields = report.as_dict()
    assert list(fields)[:2] == ["tick", "cars_entered"]
    for name, value in fields.items():
        assert getattr(report, name) is not None
        if name != "leaving_times":
            assert getattr(report, name) == value
    assert report.vehicles_entered == report.cars_entered + report.buses_entered + report.lorries_entered
    assert repr(report).startswith("<halvorne.MinuteReport tick=1 ")
    assert repr(sim).startswith("<halvorne.Simulation seed 1 at 00:01: ")
    assert sim.vehicles.dtype.names == ("kind", "position", "time_on_road")


@pytest.mark.parametrize("seed, error", [(-1, ValueError), (2**32, ValueError), (1.5, TypeError)])
def test_bad_seeds(seed, error):
    with pytest.raises(error):
        halvorne.Simulation(halvorne.Scenario(), seed)
