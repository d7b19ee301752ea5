"""Statistics of comparison results that combine exactly across blocks of samples.

Each block gives its moments: the count of valid values, their mean and the sum of squared
deviations from that mean, minimum, maximum, the number passing a tolerance and the number of
invalid values. Moments of two blocks combine by the pairwise update of Chan, Golub and LeVeque
(1979), so the statistics of a whole archive are those of all its values at once — never a mean
of block means. The summary has the library's quantities: count, mean, standard deviation of a
sample (divided by n − 1) and three times it, variance, minimum, maximum, range, pass and fail
counts and the pass percentage, non-uniformity (1 − min/max)·100; those that need two values
are nan for fewer.
"""

import numpy as np

_FIELDS = ("count", "mean", "m2", "min", "max", "passed", "invalid")


def moments(values, tolerance=None):
    """Moments of the valid (non-nan) values of a 1-D array; passing means |value| ≤ tolerance."""
    v = np.asarray(values, dtype=np.float64).ravel()
    valid = v[~np.isnan(v)]
    count = valid.size
    if count:
        mean = float(np.mean(valid))
        m2 = float(np.sum(np.square(valid - mean)))
        low, high = float(np.min(valid)), float(np.max(valid))
    else:
        mean, m2, low, high = np.nan, 0.0, np.nan, np.nan
    passed = int(np.count_nonzero(np.abs(valid) <= tolerance)) if tolerance is not None else None
    return {"count": count, "mean": mean, "m2": m2, "min": low, "max": high, "passed": passed,
            "invalid": int(v.size - count)}


def combine_moments(a, b):
    """The moments of two blocks together."""
    if a["count"] == 0:
        merged = dict(b)
        merged["invalid"] = a["invalid"] + b["invalid"]
        return merged
    if b["count"] == 0:
        merged = dict(a)
        merged["invalid"] = a["invalid"] + b["invalid"]
        return merged
    n = a["count"] + b["count"]
    delta = b["mean"] - a["mean"]
    mean = a["mean"] + delta * b["count"] / n
    m2 = a["m2"] + b["m2"] + delta * delta * a["count"] * b["count"] / n
    passed = None if a["passed"] is None or b["passed"] is None else a["passed"] + b["passed"]
    return {"count": n, "mean": mean, "m2": m2, "min": min(a["min"], b["min"]),
            "max": max(a["max"], b["max"]), "passed": passed,
            "invalid": a["invalid"] + b["invalid"]}


def summarise(m):
    """The statistics of combined moments."""
    n = m["count"]
    variance = m["m2"] / (n - 1) if n >= 2 else np.nan
    std = float(np.sqrt(variance)) if n >= 2 else np.nan
    out = {
        "count": n,
        "invalid": m["invalid"],
        "mean": m["mean"] if n else np.nan,
        "variance": variance,
        "std": std,
        "three_std": 3.0 * std,
        "min": m["min"],
        "max": m["max"],
        "range": m["max"] - m["min"] if n else np.nan,
        "non_uniformity": (1.0 - m["min"] / m["max"]) * 100.0 if n >= 2 and m["max"] != 0
        else np.nan,
    }
    if m["passed"] is not None:
        out["passed"] = m["passed"]
        out["failed"] = n - m["passed"]
        out["pass_percent"] = m["passed"] / n * 100.0 if n else np.nan
    return out
