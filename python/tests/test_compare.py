"""compare(), the item catalogue and the index functions: the batch comparison's numbers and
statistics of all values."""

import numpy as np
import pytest

import tintrate
from conftest import assert_same, library, random_spectra


def library_compare(standard, samples, observer, illuminants, ids, cmc=(1, 1), k94=(1, 1, 1),
                    k00=(1, 1, 1)):
    width = standard.shape[0]
    parameters = [width, observer, len(illuminants), *illuminants, len(ids), *ids, *cmc, *k94,
                  *k00]
    out = library("compare", len(samples), parameters, standard, samples)
    return out.reshape(len(samples), len(ids))


def test_compare_gives_the_batch_comparisons_values(rng):
    spectra = random_spectra(rng, 3001)
    standard, samples = spectra[0], spectra[1:]
    samples[5] = np.nan
    wanted = ["ΔE00", "dE CMC", "ΔE94", "L*", "Δa*@A", "WI CIE@1", "Metamerism index", 16001]
    result = tintrate.compare(standard, samples, items=wanted, observer=10,
                              illuminants=["D65", "A", "F11"], cmc=(2, 1), k94=(2, 1, 1),
                              threads=4)
    ids = list(result.ids.values())
    expected = library_compare(standard, samples, 10, [4, 1, 10], ids, cmc=(2, 1),
                               k94=(2, 1, 1))
    for column, key in enumerate(result):
        assert_same(result[key], expected[:, column])
    assert list(result)[:4] == ["ΔE00@D65", "ΔE00@A", "ΔE00@F11", "ΔE CMC@D65"]
    assert result.ids["Δa*@A"] == -21102 and result.ids["WI CIE@D65"] == 12201
    assert result.ids["Metamerism index@A"] == 22100 and "Metamerism index@D65" not in result
    assert np.isnan(result["ΔE00@D65"][5])


def test_tristimulus_samples_are_compared_under_condition_1(rng):
    xyz = rng.uniform(5.0, 95.0, (500, 3))
    result = tintrate.compare(xyz[0], xyz, items=["ΔE00", "L*"], illuminants=["D65"])
    expected = library_compare(xyz[0], xyz, 10, [4], list(result.ids.values()))
    assert_same(result["ΔE00@D65"], expected[:, 0])
    assert result["ΔE00@D65"][0] == 0.0
    np.testing.assert_allclose(result["L*@D65"], tintrate.XYZ_to_Lab(xyz)[:, 0], rtol=1e-12)


STATISTICS_CASES = [
    # (tolerance, expected pass count for values 0.5, 1.0, 1.5, nan, 3.0)
    (None, None),
    (1.01, 2),
    ({"ΔE*ab": 1.51}, 3),
]


@pytest.mark.parametrize("tolerance,passed", STATISTICS_CASES)
def test_statistics_are_those_of_the_values(tolerance, passed):
    # Samples at ΔE*ab 0.5, 1.0, 1.5, an invalid one and 3.0 from the standard (tristimulus
    # input: the L* differences are exact in XYZ via Lab_to_XYZ).
    lab = np.array([[50.0, 0, 0], [50.5, 0, 0], [51.0, 0, 0], [51.5, 0, 0], [np.nan, 0, 0],
                    [53.0, 0, 0]])
    xyz = tintrate.Lab_to_XYZ(lab)
    result = tintrate.compare(xyz[0], xyz[1:], items=["ΔE*ab"], illuminants=["D65"],
                              tolerance=tolerance)
    values = result["ΔE*ab@D65"]
    valid = values[~np.isnan(values)]
    stats = result.statistics["ΔE*ab@D65"]
    assert stats["count"] == 4 and stats["invalid"] == 1
    np.testing.assert_allclose([stats["mean"], stats["std"], stats["min"], stats["max"]],
                               [valid.mean(), valid.std(ddof=1), valid.min(), valid.max()],
                               rtol=1e-12)
    np.testing.assert_allclose(valid, [0.5, 1.0, 1.5, 3.0], rtol=1e-9)
    assert stats.get("passed") == passed
    if passed is not None:
        assert stats["pass_percent"] == passed / 4 * 100


def test_statistics_follow_the_librarys_definitions():
    # Two values 50 and 52, one judged passing: the library's own example (sample variance 2,
    # three standard deviations 3·√2, non-uniformity (1 − 50/52)·100, pass percentage 50).
    stats = tintrate.summarise(tintrate.moments([50.0, 52.0], tolerance=51.0))
    np.testing.assert_allclose(
        [stats["mean"], stats["variance"], stats["three_std"], stats["range"],
         stats["non_uniformity"], stats["pass_percent"]],
        [51.0, 2.0, 3.0 * np.sqrt(2.0), 2.0, (1.0 - 50.0 / 52.0) * 100.0, 50.0], rtol=1e-12)
    assert stats["failed"] == 1
    single = tintrate.summarise(tintrate.moments([50.0]))
    assert single["range"] == 0.0
    assert np.isnan([single["variance"], single["std"], single["non_uniformity"]]).all()
    halves = tintrate.combine_moments(tintrate.moments([50.0]), tintrate.moments([52.0]))
    assert tintrate.summarise(halves)["variance"] == stats["variance"]


def test_standard_values_and_leading_shapes(rng):
    spectra = random_spectra(rng, 24).reshape(2, 3, 4, 43)
    result = tintrate.compare(spectra[0, 0, 0], spectra, items=["L*", "ΔE00"],
                              illuminants=["D65", "A"])
    assert result["L*@A"].shape == (2, 3, 4)
    assert result["ΔE00@D65"][0, 0, 0] == 0.0
    assert result.standard["L*@D65"] == result["L*@D65"][0, 0, 0]
    assert np.isnan(result.standard["ΔE00@D65"])


def test_compare_resamples_like_the_other_functions(rng):
    wavelengths = np.arange(380.0, 731.0, 5.0)
    spectra = random_spectra(rng, 50, len(wavelengths))
    direct = tintrate.compare(spectra[0], spectra, wavelengths=wavelengths, items=["L*"],
                              illuminants=["D65"])
    on_grid, _ = tintrate.resample(spectra, wavelengths)
    assert_same(direct["L*@D65"], tintrate.compare(on_grid[0], on_grid, items=["L*"],
                                                   illuminants=["D65"])["L*@D65"])


@pytest.mark.parametrize("items,error", [
    (["no such item"], "unknown item"),
    (["ΔE00@4"], "condition 4"),
    (["ΔE00@D50"], "no condition"),
    (["ΔE00", "ΔE00@D65"], "twice"),
    ([1.5], "id or a short name"),
])
def test_bad_items_are_refused(items, error):
    with pytest.raises(ValueError, match=error):
        tintrate.compare(np.full(43, 50.0), np.full((2, 43), 40.0), items=items,
                         illuminants=["D65", "A"])


def test_catalogue_names_every_item_compare_keys_by():
    catalogue = tintrate.items()
    by_code = {item.code: item for item in catalogue}
    assert by_code[-6003].short_name == "ΔE00" and by_code[1101].short_name == "L*"
    assert all(isinstance(item.decimals, int) and item.decimals >= 0 for item in catalogue)
    ids, keys = tintrate.resolve_items(["de00", "l*", "Munsell H (C)"], ["D65"])
    assert ids == [-16003, 11101, 11701] and keys == ["ΔE00@D65", "L*@D65", "Munsell H (C)@D65"]


INDEX_CASES = [
    # (function, method, catalogue code(s))
    (tintrate.whiteness, "CIE", [2201]),
    (tintrate.whiteness, "Hunter", [2203]),
    (tintrate.whiteness, "Berger 1959", [2206]),
    (tintrate.whiteness, "ASTM E313", [2209]),
    (tintrate.tint, "CIE", [2601]),
    (tintrate.yellowness, "ASTM D1925", [2301]),
    (tintrate.yellowness, "ASTM E313", [2304]),
]


@pytest.mark.parametrize("function,method,codes", INDEX_CASES)
def test_indices_are_the_librarys_items(rng, function, method, codes):
    xyz = rng.uniform(60.0, 100.0, (400, 3))
    got = function(xyz, method=method, observer=10, illuminant="D65")
    expected = library_compare(xyz[0], xyz, 10, [4], [10000 + c for c in codes])
    assert_same(got, expected[:, 0])


def test_dominant_wavelength_is_the_librarys_item(rng):
    xyz = rng.uniform(10.0, 90.0, (300, 3))
    wavelength, purity = tintrate.dominant_wavelength(xyz, observer=2, illuminant="C")
    expected = library_compare(xyz[0], xyz, 2, [2], [13051, 13052])
    assert_same(np.column_stack([wavelength, purity]), expected)


def test_python_threads_may_share_a_comparison(rng):
    from concurrent.futures import ThreadPoolExecutor

    from tintrate._comparison import Comparison
    shared = Comparison(["ΔE00", "L*", "WI CIE"], 10, ["D65", "A"])
    blocks = [random_spectra(rng, 2000) for _ in range(8)]
    expected = [shared.values(b[0], b, threads=2)[0] for b in blocks]
    with ThreadPoolExecutor(max_workers=8) as pool:
        got = list(pool.map(lambda b: shared.values(b[0], b, threads=2)[0], blocks * 3))
    for i, values in enumerate(got):
        assert_same(values, expected[i % len(blocks)])
