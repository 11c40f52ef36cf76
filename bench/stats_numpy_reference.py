#!/usr/bin/env python3
"""Vectorised numpy versions of the resampling benchmark's computations.

Reads the inputs that bench-stats-resampling wrote into a directory (raw
little-endian float64 files), times each computation (median of a few runs),
writes its results beside the inputs for the benchmark to compare with its
own, and prints one JSON object with the median times in milliseconds.

  stats_numpy_reference.py DIRECTORY

Inputs: buckets-N.f64 (one row of bucket values per size N), points-x.f64 and
points-y.f64 (a series sorted by x), and parameters.json (fill width, moving
average span, sizes and repetitions).
"""

import json
import pathlib
import sys
import time

import numpy as np


def moving_best(values):
    """For every window length L the first window of the largest mean: sliding
    sums as differences of one cumulative sum, one vector pass per length."""
    n = len(values)
    prefix = np.concatenate(([0.0], np.cumsum(values)))
    means = np.empty(n)
    starts = np.empty(n, dtype=np.int64)
    sums = np.empty(n)
    for length in range(1, n + 1):
        windows = sums[: n - length + 1]
        np.subtract(prefix[length:], prefix[:-length], out=windows)
        start = int(windows.argmax())
        starts[length - 1] = start
        means[length - 1] = windows[start] / length
    return means, starts


def filled(x, y, unit, last_bucket, fill_between):
    """The series as a step function, time-weighted into buckets of the width
    from the first x, the bucket count capped like the library's."""
    count = int(min(np.floor((x[-1] - x[0]) / unit + 1), last_bucket + 1))
    offsets = x - x[0]
    bucket = np.minimum(np.floor(offsets / unit), last_bucket).astype(np.int64)
    start, end = offsets[:-1], offsets[1:]
    first, last = bucket[:-1], bucket[1:]
    step = y[:-1]
    same = first == last
    crossing = ~same
    weights = np.where(same, step * (end - start) / unit, step * ((first + 1) * unit - start) / unit)
    values = np.bincount(first, weights=weights, minlength=count + 1)
    values += np.bincount(last[crossing], weights=step[crossing] * (end[crossing] - last[crossing] * unit) / unit,
                          minlength=count + 1)
    if fill_between:
        # Every bucket strictly between gets the step's full value: a
        # difference array summed up.
        spans = crossing & (last > first + 1)
        between = np.zeros(count + 2)
        np.add.at(between, first[spans] + 1, step[spans])
        np.add.at(between, last[spans], -step[spans])
        values[: count + 1] += np.cumsum(between[: count + 1])
    # The last point fills the rest of its own bucket.
    covered = offsets[-1] - bucket[-1] * unit
    values[bucket[-1]] += y[-1] * (unit - covered) / unit
    return values[:count]


def moving_average(x, y, span):
    """The mean of every point's window [x - span, x], by cumulative sums and
    a sorted search for each window's first point."""
    prefix = np.concatenate(([0.0], np.cumsum(y)))
    first = np.searchsorted(x, x - span, side="left")
    last = np.arange(1, len(x) + 1)
    return (prefix[last] - prefix[first]) / (last - first)


def median_ms(function, repetitions):
    times = []
    result = None
    for _ in range(repetitions):
        began = time.perf_counter()
        result = function()
        times.append((time.perf_counter() - began) * 1000)
    return float(np.median(times)), result


def main():
    directory = pathlib.Path(sys.argv[1])
    parameters = json.loads((directory / "parameters.json").read_text())
    timings = {}
    for size in parameters["sizes"]:
        values = np.fromfile(directory / f"buckets-{size}.f64", dtype="<f8")
        repetitions = parameters["repetitions"] if size < 20000 else max(1, parameters["repetitions"] // 2)
        timings[f"MovingBest/{size}"], (means, starts) = median_ms(lambda: moving_best(values), repetitions)
        means.astype("<f8").tofile(directory / f"numpy-best-means-{size}.f64")
        starts.astype("<i8").tofile(directory / f"numpy-best-starts-{size}.i8")

    x = np.fromfile(directory / "points-x.f64", dtype="<f8")
    y = np.fromfile(directory / "points-y.f64", dtype="<f8")
    timings["FilledSerie"], buckets = median_ms(
        lambda: filled(x, y, parameters["unit"], parameters["lastBucket"], parameters["fillMethod"] != 0),
        parameters["repetitions"])
    buckets.astype("<f8").tofile(directory / "numpy-filled.f64")
    if parameters.get("span"):
        timings["MovingAverage"], averages = median_ms(lambda: moving_average(x, y, parameters["span"]),
                                                       parameters["repetitions"])
        averages.astype("<f8").tofile(directory / "numpy-moving-average.f64")
    print(json.dumps({"numpy": np.__version__, "ms": timings}))


if __name__ == "__main__":
    main()
