"""tintrate.dask gives the in-memory numbers block by block, statistics of all samples at once,
and the same on a dask.distributed cluster of worker processes."""

import os
import subprocess
import sys

import dask
import dask.array as da
import dask.dataframe as dd
import numpy as np
import pandas as pd
import pytest

import tintrate
import tintrate.dask as td
from conftest import assert_same, random_lab, random_spectra

BANDS = np.arange(400.0, 701.0, 10.0)  # a 31-band camera


def smooth_cube(i, j, k):
    """A reproducible 31-band reflectance cube (percent) as a function of its indices."""
    return 45.0 + 40.0 * np.sin(0.013 * i + 0.21 * k) * np.cos(0.007 * j - 0.11 * k)


@pytest.mark.parametrize("chunks", [(7, 5, 31), (16, 9, 10), (32, 32, 4)])
def test_chunked_spectra_give_the_in_memory_values(chunks):
    cube = np.fromfunction(smooth_cube, (32, 20, 31))
    lazy = da.from_array(cube, chunks=chunks)
    for chunked, direct in ((td.sd_to_Lab, tintrate.sd_to_Lab), (td.sd_to_XYZ, tintrate.sd_to_XYZ)):
        result = chunked(lazy, BANDS, observer=2, illuminant="A")
        assert isinstance(result, da.Array) and result.chunks[:2] == lazy.chunks[:2]
        assert_same(result.compute(), direct(cube, BANDS, observer=2, illuminant="A"))
    resampled = td.resample(lazy, BANDS).compute()
    assert_same(resampled, tintrate.resample(cube, BANDS)[0])


@pytest.mark.parametrize("chunked,direct,width", [
    (td.XYZ_to_Lab, tintrate.XYZ_to_Lab, 3), (td.Lab_to_XYZ, tintrate.Lab_to_XYZ, 3),
    (td.Lab_to_LCHab, tintrate.Lab_to_LCHab, 3), (td.XYZ_to_xyY, tintrate.XYZ_to_xyY, 3),
    (td.XYZ_to_Hunter_Lab, tintrate.XYZ_to_Hunter_Lab, 3),
    (td.Lab_to_DIN99, tintrate.Lab_to_DIN99, 3), (td.XYZ_to_CCT, tintrate.XYZ_to_CCT, 2),
], ids=lambda v: getattr(v, "__name__", str(v)))
def test_chunked_conversions_give_the_in_memory_values(rng, chunked, direct, width):
    values = rng.uniform(1.0, 95.0, (300, 4, 3))
    result = chunked(da.from_array(values, chunks=(70, 3, 2)))
    assert result.shape == (300, 4, width)
    assert_same(result.compute(), direct(values))


def test_chunked_delta_e_broadcasts(rng):
    lab = random_lab(rng, 4000).reshape(40, 100, 3)
    reference = np.array([50.0, 10.0, -5.0])
    lazy = da.from_array(lab, chunks=(9, 33, 3))
    for method, factors in (("CIE 2000", {"k_L": 2.0}), ("CMC", {"l": 1.0}), ("DIN99", {})):
        got = td.delta_E(reference, lazy, method=method, **factors)
        assert got.shape == (40, 100)
        assert_same(got.compute(), tintrate.delta_E(reference, lab, method=method, **factors))


def test_statistics_combine_across_uneven_chunks():
    # Blocks of 1, 2 and 997 samples: a mean of block means, or a pooled s.d. of block s.d.s,
    # would be far from the statistics of all 1000 values.
    lab = np.zeros((1000, 3))
    lab[:, 0] = np.linspace(30.0, 80.0, 1000)
    lab[0, 0] = 100.0
    lab[500, 0] = np.nan
    xyz = tintrate.Lab_to_XYZ(lab)
    standard = tintrate.Lab_to_XYZ([50.0, 0.0, 0.0])
    lazy = da.from_array(xyz, chunks=((1, 2, 997), (3,)))
    result = td.compare(standard, lazy, items=["ΔE*ab", "L*"], illuminants=["D65"],
                        tolerance={"ΔE*ab": 10.0}).compute()
    direct = tintrate.compare(standard, xyz, items=["ΔE*ab", "L*"], illuminants=["D65"],
                              tolerance={"ΔE*ab": 10.0})
    for key in direct:
        assert_same(result[key], direct[key])
        valid = direct[key][~np.isnan(direct[key])]
        got = result.statistics[key]
        np.testing.assert_allclose(
            [got["mean"], got["std"], got["min"], got["max"]],
            [valid.mean(), valid.std(ddof=1), valid.min(), valid.max()], rtol=1e-12)
        assert got["count"] == 999 and got["invalid"] == 1
    assert result.statistics["ΔE*ab@D65"]["passed"] == np.count_nonzero(
        direct["ΔE*ab@D65"] <= 10.0)
    assert "passed" not in result.statistics["L*@D65"]


def test_compare_over_a_dataframe(rng):
    spectra = random_spectra(rng, 5000)
    columns = [f"R{int(w)}" for w in tintrate.WAVELENGTHS]
    frame = pd.DataFrame(spectra, columns=columns)
    frame.insert(0, "name", [f"sample {i}" for i in range(len(frame))])
    lazy = td.compare(spectra[0], dd.from_pandas(frame, npartitions=7), columns=columns,
                      items=["ΔE00", "ΔE CMC"], illuminants=["D65", "A"], cmc=(2, 1),
                      tolerance=2.0)
    assert isinstance(lazy.values, da.Array)
    direct = tintrate.compare(spectra[0], spectra, items=["ΔE00", "ΔE CMC"],
                              illuminants=["D65", "A"], cmc=(2, 1), tolerance=2.0)
    result = lazy.compute()
    for key in direct:
        assert_same(result[key], direct[key])
        for field in ("count", "passed", "min", "max"):
            assert result.statistics[key][field] == direct.statistics[key][field]
        np.testing.assert_allclose(result.statistics[key]["mean"],
                                   direct.statistics[key]["mean"], rtol=1e-12)
    frame_out = lazy.to_dataframe().compute()
    assert list(frame_out.columns) == list(direct)
    assert_same(frame_out["ΔE00@A"].to_numpy(), direct["ΔE00@A"])


def test_distributed_cluster_gives_the_in_process_numbers():
    import distributed
    shape = (512, 512, 31)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  worker_dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        cube = da.fromfunction(smooth_cube, shape=shape, chunks=(128, 256, 31),
                               dtype=np.float64)
        lab = td.sd_to_Lab(cube, BANDS).compute()
        samples = da.fromfunction(lambda i, k: 50.0 + 45.0 * np.sin(1e-4 * i * (k + 1)),
                                  shape=(200000, 43), chunks=(25000, 43), dtype=np.float64)
        standard = np.full(43, 50.0)
        result = td.compare(standard, samples, items=["ΔE00", "L*"], tolerance=1.0).compute()
        workers = len(client.scheduler_info()["workers"])
    assert workers == 2
    local_cube = np.fromfunction(smooth_cube, shape)
    assert_same(lab, tintrate.sd_to_Lab(local_cube, BANDS))
    local = np.fromfunction(lambda i, k: 50.0 + 45.0 * np.sin(1e-4 * i * (k + 1)), (200000, 43))
    direct = tintrate.compare(standard, local, items=["ΔE00", "L*"], tolerance=1.0)
    assert list(result) == list(direct)
    for key in direct:
        assert_same(result[key], direct[key])
        for field in ("count", "invalid", "passed", "min", "max"):
            assert result.statistics[key][field] == direct.statistics[key][field]
        for field in ("mean", "std"):
            np.testing.assert_allclose(result.statistics[key][field],
                                       direct.statistics[key][field], rtol=1e-12)


@pytest.mark.parametrize("store", ["envi", "zarr"])
def test_hyperspectral_example_writes_lab_and_delta_e(tmp_path, store):
    import spectral
    import zarr
    cube = (np.fromfunction(smooth_cube, (40, 30, 31)) / 100.0).astype(np.float32)  # fractions
    if store == "envi":
        source = str(tmp_path / "cube.hdr")
        spectral.envi.save_image(source, cube, dtype=np.float32,
                                 metadata={"wavelength": [str(w) for w in BANDS]})
    else:
        source = str(tmp_path / "cube.zarr")
        array = zarr.open_array(source, mode="w", shape=cube.shape, chunks=(8, 8, 31),
                                dtype=np.float32)
        array[:] = cube
        array.attrs["wavelengths"] = BANDS.tolist()
    out = str(tmp_path / "out.zarr")
    example = os.path.join(os.path.dirname(__file__), "..", "examples", "hyperspectral.py")
    run = subprocess.run([sys.executable, example, source, out, "--pixel", "3,4", "--scale",
                          "fraction", "--chunk", "16"], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    lab = tintrate.sd_to_Lab(cube.astype(np.float64), BANDS, scale="fraction")
    group = zarr.open_group(out, mode="r")
    assert_same(group["Lab"][:], lab)
    assert_same(group["dE00"][:], tintrate.delta_E(lab[3, 4], lab))
    assert group["dE00"].chunks == (16, 16)
    assert group["dE00"][3, 4] == 0.0
