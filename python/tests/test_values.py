"""The package gives the C++ library's numbers, bit for bit, and the published ones."""

import numpy as np
import pytest

import tintrate
from conftest import assert_same, library, random_lab, random_spectra

OBSERVER_ILLUMINANT = [(10, "D65", 4), (2, "A", 1), (10, "F11", 10), (2, "C", 2)]


@pytest.mark.parametrize("observer,illuminant,illuminant_id", OBSERVER_ILLUMINANT)
@pytest.mark.parametrize("threads", [1, 4])
def test_spectra_match_the_library(rng, observer, illuminant, illuminant_id, threads):
    spectra = random_spectra(rng, 20000)
    spectra[3] = np.nan  # a spectrum that cannot be integrated
    for function, operation in ((tintrate.sd_to_XYZ, "spectra_xyz"),
                                (tintrate.sd_to_Lab, "spectra_lab")):
        got = function(spectra, observer=observer, illuminant=illuminant, threads=threads)
        assert_same(got, library(operation, len(spectra), [observer, illuminant_id], spectra))
        assert np.isnan(got[3]).all()


def white_of(illuminant="D65", observer=10):
    return tintrate.white_point(illuminant, observer)


CONVERSIONS = [
    # (function, library operation, takes a white point, input maker)
    (tintrate.XYZ_to_Lab, "xyz_lab", True, "xyz"),
    (tintrate.Lab_to_XYZ, "lab_xyz", True, "lab"),
    (tintrate.XYZ_to_Hunter_Lab, "xyz_hunter", True, "xyz"),
    (tintrate.Hunter_Lab_to_XYZ, "hunter_xyz", True, "hunter"),
    (tintrate.XYZ_to_Luv, "xyz_luv", True, "xyz"),
    (tintrate.XYZ_to_Lupvp, "xyz_lupvp", True, "xyz"),
    (tintrate.Lab_to_LCHab, "lab_lch", False, "lab"),
    (tintrate.LCHab_to_Lab, "lch_lab", False, "lch"),
    (tintrate.XYZ_to_xyY, "xyz_xyy", False, "xyz"),
]


def make_input(rng, kind, count):
    if kind == "xyz":
        xyz = rng.uniform(0.0, 110.0, (count, 3))
        xyz[0] = 0.0  # black: no chromaticity
        return xyz
    if kind == "lab":
        return random_lab(rng, count)
    if kind == "hunter":
        return np.column_stack([rng.uniform(1, 100, count), rng.uniform(-80, 80, count),
                                rng.uniform(-80, 80, count)])
    return np.column_stack([rng.uniform(0, 100, count), rng.uniform(0, 150, count),
                            rng.uniform(0, 360, count)])


@pytest.mark.parametrize("function,operation,takes_white,kind", CONVERSIONS,
                         ids=[c[1] for c in CONVERSIONS])
def test_conversions_match_the_library(rng, function, operation, takes_white, kind):
    values = make_input(rng, kind, 30000)
    if takes_white:
        white = white_of("A", 2)
        got = function(values, illuminant="A", observer=2, threads=3)
        expected = library(operation, len(values), [], white, values)
    else:
        got = function(values, threads=3)
        expected = library(operation, len(values), [], values)
    assert_same(got, expected)


def test_din99_and_its_factors_match_the_library(rng):
    lab = random_lab(rng, 5000)
    for k_E, k_CH in ((1.0, 1.0), (2.0, 0.5), (0.0, 1.0)):
        got = tintrate.Lab_to_DIN99(lab, k_E, k_CH)
        assert_same(got, library("lab_din99", len(lab), [k_E, k_CH], lab))


DIFFERENCES = [
    # (method, factors given to delta_E, library operation and its parameters)
    ("CIE 1976", {}, "de76", []),
    ("CIE 1994", {}, "de94", [1, 1, 1]),
    ("CIE 1994", {"k_L": 2.0}, "de94", [2, 1, 1]),
    ("CIE 2000", {}, "de00", [1, 1, 1]),
    ("CIE 2000", {"k_L": 2.0, "k_C": 1.5, "k_H": 0.5}, "de00", [2, 1.5, 0.5]),
    ("CMC", {}, "cmc", [2, 1]),
    ("CMC", {"l": 1.0, "c": 1.0}, "cmc", [1, 1]),
    ("DIN99", {}, "de99", [1, 1]),
    ("DIN99", {"k_E": 2.0, "k_CH": 0.5}, "de99", [2, 0.5]),
]


@pytest.mark.parametrize("method,factors,operation,parameters", DIFFERENCES)
def test_differences_match_the_library(rng, method, factors, operation, parameters):
    count = 50000
    target, sample = random_lab(rng, count), random_lab(rng, count)
    sample[: count // 5] = target[: count // 5] + rng.normal(0, 1.0, (count // 5, 3))
    target[7, 0] = np.nan  # a pair that cannot be computed
    got = tintrate.delta_E(target, sample, method=method, threads=4, **factors)
    assert_same(got, library(operation, count, parameters, target, sample))
    assert np.isnan(got[7])


# CIEDE2000 test pairs of Sharma, Wu and Dalal, Color Res. Appl. 30 (2005), table 1, with
# their ΔE00 to four decimals.
SHARMA_PAIRS = [
    ((50.0000, 2.6772, -79.7751), (50.0000, 0.0000, -82.7485), 2.0425),
    ((50.0000, 3.1571, -77.2803), (50.0000, 0.0000, -82.7485), 2.8615),
    ((50.0000, 2.8361, -74.0200), (50.0000, 0.0000, -82.7485), 3.4412),
    ((50.0000, 0.0000, 0.0000), (50.0000, -1.0000, 2.0000), 2.3669),
    ((50.0000, 2.5000, 0.0000), (73.0000, 25.0000, -18.0000), 27.1492),
    ((60.2574, -34.0099, 36.2677), (60.4626, -34.1751, 39.4387), 1.2644),
]


def test_ciede2000_gives_the_published_differences():
    first = np.array([p[0] for p in SHARMA_PAIRS])
    second = np.array([p[1] for p in SHARMA_PAIRS])
    expected = np.array([p[2] for p in SHARMA_PAIRS])
    np.testing.assert_allclose(tintrate.delta_E(first, second), expected, atol=5e-5)
    np.testing.assert_allclose(tintrate.delta_E(second, first), expected, atol=5e-5)


def test_cmc_and_cie94_weight_by_the_reference():
    reference, sample = np.array([50.0, 40.0, 10.0]), np.array([55.0, 20.0, 30.0])
    for method in ("CMC", "CIE 1994"):
        forward = tintrate.delta_E(reference, sample, method=method)
        backward = tintrate.delta_E(sample, reference, method=method)
        assert forward != backward
    assert tintrate.delta_E([50, 0, 0], [60, 0, 0], method="CIE 1976") == 10.0


@pytest.mark.parametrize("illuminant,flag", [("C", 1), ("D65", 0)])
def test_munsell_matches_the_library(rng, illuminant, flag):
    lab = random_lab(rng, 3000)
    lab[0] = (50.0, 0.0, 0.0)  # neutral
    hue, value, chroma = tintrate.Lab_to_munsell(lab, illuminant=illuminant)
    expected = library("munsell", len(lab), [flag], lab).reshape(-1, 3)
    expected[np.isnan(expected).any(axis=1)] = np.nan
    assert_same(np.column_stack([hue, value, chroma]), expected)
    assert chroma[0] == 0.0


MUNSELL_TEXT = [((0.5, 4.0, 14.0), "5.0R 4.0/14.0"), ((1.0, 5.0, 2.0), "10.0R 5.0/2.0"),
                ((2.25, 7.0, 6.0), "2.5Y 7.0/6.0"), ((10.0, 3.0, 4.0), "10.0RP 3.0/4.0"),
                ((0.0, 5.5, 0.0), "N 5.5/"), ((np.nan, np.nan, np.nan), "")]


@pytest.mark.parametrize("hvc,text", MUNSELL_TEXT)
def test_munsell_notation(hvc, text):
    assert tintrate.munsell_notation(*hvc) == text


def test_cct_matches_the_library(rng):
    xyz = rng.uniform(20.0, 110.0, (5000, 3))
    xyz[0] = tintrate.white_point("D65", 2)
    xyz[1] = tintrate.white_point("A", 2)
    got = tintrate.XYZ_to_CCT(xyz)
    expected = library("cct", len(xyz), [], xyz).reshape(-1, 2)
    expected[np.isnan(expected).any(axis=1)] = np.nan
    assert_same(got, expected)
    assert 6400 < got[0, 0] < 6600 and 2800 < got[1, 0] < 2900


RESAMPLING = [
    # (wavelengths, method the library reports)
    (np.arange(380.0, 731.0, 5.0), "decimation"),
    (np.arange(360.0, 781.0, 1.0), "decimation"),
    (np.arange(400.0, 701.0, 20.0), "Sprague"),
    (np.linspace(400.0, 700.0, 91), "Sprague"),
    (np.array([380, 395, 410, 430, 445, 460, 480, 500, 515, 530, 550, 570, 590, 610, 630, 650, 670,
               690, 700, 720.0]), "cubic"),
]


@pytest.mark.parametrize("wavelengths,method", RESAMPLING, ids=[m for _, m in RESAMPLING])
def test_resampling_matches_the_library(rng, wavelengths, method):
    spectra = random_spectra(rng, 200, len(wavelengths))
    got, name = tintrate.resample(spectra, wavelengths)
    assert method.lower() in name.lower()
    assert_same(got, library("resample", len(spectra), [len(wavelengths)], wavelengths, spectra))
    xyz = tintrate.sd_to_XYZ(spectra, wavelengths, observer=2, illuminant="D65")
    assert_same(xyz, tintrate.sd_to_XYZ(got, observer=2, illuminant="D65"))


@pytest.mark.parametrize("wavelengths", [np.arange(400.0, 701.0, 25.0),
                                         np.arange(420.0, 701.0, 10.0),
                                         np.arange(400.0, 651.0, 10.0)])
def test_grids_the_tool_refuses_are_refused(wavelengths):
    with pytest.raises(ValueError):
        tintrate.sd_to_XYZ(np.full(len(wavelengths), 50.0), wavelengths)


def test_fractions_give_the_percent_results(rng):
    spectra = random_spectra(rng, 100)
    assert_same(tintrate.sd_to_Lab(spectra / 100.0, scale="fraction"),
                tintrate.sd_to_Lab(spectra / 100.0 * 100.0))
