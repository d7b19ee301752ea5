"""Shared helpers: the library's own answers through its C++ API, and sample data."""

import os
import subprocess

import numpy as np
import pytest

INVALID = np.finfo(np.float32).max  # the library's invalid value, FLT_MAX


def reference_program():
    path = os.environ.get("TINTRATE_REFERENCE")
    if not path or not os.path.exists(path):
        raise RuntimeError("TINTRATE_REFERENCE must name the reference_values program built "
                           "with the package (ctest sets it)")
    return path


def library(operation, count, parameters, *arrays):
    """The C++ library's answer: doubles in, doubles out, invalid values as nan."""
    data = b"".join(np.ascontiguousarray(a, dtype=np.float64).tobytes() for a in arrays)
    result = subprocess.run([reference_program(), operation, str(count)] +
                            [str(p) for p in parameters], input=data, capture_output=True,
                            check=True)
    out = np.frombuffer(result.stdout, dtype=np.float64).copy()
    out[out == INVALID] = np.nan
    return out


def assert_same(actual, expected):
    """Bit-for-bit equality, nan where the library gives its invalid value."""
    actual = np.asarray(actual, dtype=np.float64).ravel()
    expected = np.asarray(expected, dtype=np.float64).ravel()
    assert actual.shape == expected.shape
    assert np.array_equal(np.isnan(actual), np.isnan(expected)), "invalid values differ"
    same = np.isnan(actual) | (actual == expected)
    assert same.all(), f"first difference at {np.argmin(same)}: {actual[~same][:3]} vs " \
                       f"{expected[~same][:3]}"


@pytest.fixture(scope="session")
def rng():
    return np.random.default_rng(20261225)


def random_spectra(rng, count, points=43):
    """Smooth reflectance spectra in percent (sums of a few Gaussian bands) with a spread of
    colours, including near-black and near-white ones."""
    x = np.linspace(0.0, 1.0, points)
    centres = rng.uniform(-0.2, 1.2, (count, 3, 1))
    widths = rng.uniform(0.05, 0.5, (count, 3, 1))
    heights = rng.uniform(0.0, 1.0, (count, 3, 1))
    bands = (heights * np.exp(-0.5 * ((x - centres) / widths) ** 2)).sum(axis=1)
    base = rng.uniform(0.5, 20.0, (count, 1))
    scale = rng.uniform(10.0, 90.0, (count, 1))
    return base + scale * bands / np.maximum(bands.max(axis=1, keepdims=True), 1e-9)


def random_lab(rng, count):
    lab = np.column_stack([rng.uniform(0, 100, count), rng.uniform(-128, 128, count),
                           rng.uniform(-128, 128, count)])
    lab[: count // 10, 1:] *= 1e-3  # near-neutral colours, where the hue turns
    return lab
