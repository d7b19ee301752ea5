"""Shapes, broadcasting, threads and refused arguments: numpy's rules, Python's exceptions,
and nothing that crashes the interpreter."""

import multiprocessing
import subprocess
import sys
import textwrap
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import tintrate
from conftest import assert_same, random_lab, random_spectra

LAB = np.array([[50.0, 10.0, -10.0], [60.0, -20.0, 30.0], [70.0, 5.0, 5.0]])


@pytest.mark.parametrize("shape1,shape2,result", [
    ((3,), (3,), ()),
    ((5, 3), (3,), (5,)),
    ((3,), (4, 5, 3), (4, 5)),
    ((4, 1, 3), (1, 6, 3), (4, 6)),
    ((0, 3), (3,), (0,)),
    ((2, 0, 3), (1, 3), (2, 0)),
])
@pytest.mark.parametrize("method", tintrate.DELTA_E_METHODS)
def test_delta_e_broadcasts_like_numpy(rng, shape1, shape2, result, method):
    a = rng.uniform(10, 90, shape1) if shape1[-1:] == (3,) else None
    b = rng.uniform(10, 90, shape2)
    got = tintrate.delta_E(a, b, method=method)
    assert np.shape(got) == result
    full_a, full_b = np.broadcast_arrays(a, b)
    flat = tintrate.delta_E(full_a.reshape(-1, 3), full_b.reshape(-1, 3), method=method)
    assert_same(got, flat)


FUNCTIONS_OF_TRIPLES = [tintrate.XYZ_to_Lab, tintrate.Lab_to_XYZ, tintrate.Lab_to_LCHab,
                        tintrate.XYZ_to_xyY, tintrate.XYZ_to_Hunter_Lab, tintrate.Lab_to_DIN99,
                        tintrate.XYZ_to_CCT]


@pytest.mark.parametrize("function", FUNCTIONS_OF_TRIPLES, ids=lambda f: f.__name__)
def test_leading_shapes_views_and_empty_arrays(rng, function):
    values = rng.uniform(1, 90, (4, 5, 3))
    whole = function(values)
    assert whole.shape[:2] == (4, 5)
    assert_same(function(values[0, 0]), whole[0, 0])
    view = values[:, ::2]  # not contiguous
    assert not view.flags.c_contiguous
    assert_same(function(view), whole[:, ::2])
    fortran = np.asfortranarray(values.reshape(20, 3))
    assert_same(function(fortran), whole.reshape(20, -1))
    assert_same(function(values.astype(np.float32)),
                function(values.astype(np.float32).astype(np.float64)))
    assert_same(function(values.astype(">f8")), whole)  # big-endian data
    assert function(np.empty((0, 3))).shape[0] == 0
    assert_same(function(values.tolist()), whole)


def test_spectra_of_any_leading_shape(rng):
    cube = random_spectra(rng, 60).reshape(3, 20, 43)
    lab = tintrate.sd_to_Lab(cube)
    assert lab.shape == (3, 20, 3)
    assert_same(lab[1], tintrate.sd_to_Lab(cube[1]))
    assert_same(tintrate.sd_to_Lab(cube[..., ::1][:, ::3]), lab[:, ::3])
    assert tintrate.sd_to_XYZ(np.empty((0, 43))).shape == (0, 3)
    integer = np.full(43, 50, dtype=np.int16)
    assert_same(tintrate.sd_to_XYZ(integer), tintrate.sd_to_XYZ(np.full(43, 50.0)))


def test_empty_comparisons_and_indices():
    result = tintrate.compare(np.full(43, 50.0), np.empty((0, 43)), items=["ΔE00"],
                              illuminants=["D65"], tolerance=1.0)
    assert result["ΔE00@D65"].shape == (0,)
    stats = result.statistics["ΔE00@D65"]
    assert stats["count"] == 0 and stats["passed"] == 0 and np.isnan(stats["mean"])
    assert tintrate.whiteness(np.empty((0, 3))).shape == (0,)
    assert tintrate.dominant_wavelength(np.empty((2, 0, 3)))[0].shape == (2, 0)


def test_thread_counts_give_the_same_numbers(rng):
    lab1, lab2 = random_lab(rng, 100003), random_lab(rng, 100003)
    one = tintrate.delta_E(lab1, lab2, threads=1)
    for threads in (2, 7, None, 100000):
        assert_same(tintrate.delta_E(lab1, lab2, threads=threads), one)
    spectra = random_spectra(rng, 30001)
    assert_same(tintrate.sd_to_Lab(spectra, threads=5), tintrate.sd_to_Lab(spectra, threads=1))


def test_overlapping_calls_from_python_threads_give_their_own_numbers(rng):
    # The GIL is released while a call computes: calls from several Python threads overlap, one
    # on the module's worker pool and the others on threads of their own.
    lab1, lab2 = random_lab(rng, 200003), random_lab(rng, 200003)
    spectra = random_spectra(rng, 50001)
    expected_dE = tintrate.delta_E(lab1, lab2, threads=1)
    expected_lab = tintrate.sd_to_Lab(spectra, threads=1)
    with ThreadPoolExecutor(6) as pool:
        dE = [pool.submit(tintrate.delta_E, lab1, lab2, threads=t) for t in (2, 5, None) * 4]
        lab = [pool.submit(tintrate.sd_to_Lab, spectra, threads=t) for t in (3, None) * 4]
        for future in dE:
            assert_same(future.result(), expected_dE)
        for future in lab:
            assert_same(future.result(), expected_lab)


def test_threads_the_system_refuses_leave_their_work_to_the_others():
    # With the address space capped 20 MiB above what the process uses, two 8 MiB thread
    # stacks can be mapped and the third cannot: the call must still give every value, on the
    # threads it has, rather than end the interpreter (std::terminate) or fail.
    script = textwrap.dedent("""
        import resource
        import numpy as np
        import tintrate
        rng = np.random.default_rng(5)
        lab1 = rng.uniform(-50, 90, (100003, 3))
        lab2 = lab1 + rng.normal(0, 2, lab1.shape)
        expected = tintrate.delta_E(lab1, lab2, threads=1)
        with open("/proc/self/statm") as f:
            used = int(f.read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (used + (20 << 20), resource.RLIM_INFINITY))
        got = tintrate.delta_E(lab1, lab2, threads=8)
        raise SystemExit(0 if np.array_equal(got, expected, equal_nan=True) else 3)
        """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr[-2000:]


def _child_computes(lab1, lab2, expected):
    got = tintrate.delta_E(lab1, lab2, threads=4)
    raise SystemExit(0 if np.array_equal(got, expected, equal_nan=True) else 3)


def test_a_forked_child_computes_on_threads_of_its_own(rng):
    # The parent's worker threads do not exist in a child made by fork(): the child's calls
    # must neither wait for them nor lose their share of the work.
    lab1, lab2 = random_lab(rng, 100003), random_lab(rng, 100003)
    expected = tintrate.delta_E(lab1, lab2, threads=4)
    child = multiprocessing.get_context("fork").Process(target=_child_computes,
                                                         args=(lab1, lab2, expected))
    child.start()
    child.join(120)
    if child.is_alive():
        child.kill()
        child.join()
        pytest.fail("the forked child did not finish its threaded call")
    assert child.exitcode == 0


@pytest.mark.parametrize("call,error", [
    (lambda: tintrate.XYZ_to_Lab("not a number"), TypeError),
    (lambda: tintrate.XYZ_to_Lab([1 + 2j, 3, 4]), TypeError),
    (lambda: tintrate.XYZ_to_Lab(np.array([None, 1, 2], dtype=object)), TypeError),
    (lambda: tintrate.XYZ_to_Lab([True, False, True]), TypeError),
    (lambda: tintrate.XYZ_to_Lab(np.array(["1", "2", "3"])), TypeError),
    (lambda: tintrate.XYZ_to_Lab([1.0, 2.0]), ValueError),
    (lambda: tintrate.XYZ_to_Lab(5.0), ValueError),
    (lambda: tintrate.XYZ_to_Lab(np.ones((4, 2))), ValueError),
    (lambda: tintrate.XYZ_to_Lab(LAB, white=[1.0, 2.0]), ValueError),
    (lambda: tintrate.XYZ_to_Lab(LAB, illuminant="D66"), ValueError),
    (lambda: tintrate.XYZ_to_Lab(LAB, illuminant=42), ValueError),
    (lambda: tintrate.XYZ_to_Lab(LAB, observer=5), ValueError),
    (lambda: tintrate.XYZ_to_Lab(LAB, threads=0), ValueError),
    (lambda: tintrate.XYZ_to_Lab(LAB, threads=2.5), ValueError),
    (lambda: tintrate.delta_E(LAB, LAB[:2]), ValueError),
    (lambda: tintrate.delta_E(LAB, LAB, method="CIE 2001"), ValueError),
    (lambda: tintrate.delta_E(LAB, LAB, method="CMC", k_L=2), TypeError),
    (lambda: tintrate.sd_to_XYZ(np.ones((2, 42))), ValueError),
    (lambda: tintrate.sd_to_XYZ(np.ones(43), scale="permille"), ValueError),
    (lambda: tintrate.sd_to_XYZ(np.ones(10), np.arange(10.0)[::-1] + 400), ValueError),
    (lambda: tintrate.sd_to_XYZ(np.ones(31), np.arange(400.0, 710.0, 10.0)[:30]), ValueError),
    (lambda: tintrate.sd_to_XYZ(np.ones(43), illuminant="USER9"), ValueError),
    (lambda: tintrate.resample(np.ones((2, 0)), []), ValueError),
    (lambda: tintrate.resample(np.ones((2, 1)), [500.0]), ValueError),
    (lambda: tintrate.sd_to_XYZ(np.ones(3), [400.0, 550.0, np.nan]), ValueError),
    (lambda: tintrate.Lab_to_munsell(LAB, illuminant="A"), ValueError),
    (lambda: tintrate.whiteness(LAB, method="Whitest"), ValueError),
    (lambda: tintrate.compare(np.ones(43), np.ones((3, 42))), ValueError),
    (lambda: tintrate.compare(np.ones(3), np.ones((3, 43))), ValueError),
    (lambda: tintrate.compare(np.ones(43), np.ones((3, 43)), illuminants=[]), ValueError),
    (lambda: tintrate.compare(np.ones(43), np.ones((3, 43)), observer=4), ValueError),
    (lambda: tintrate.compare(np.ones(43), np.ones((3, 43)), cmc=(1, 2, 3)), ValueError),
])
def test_bad_arguments_raise_python_exceptions(call, error):
    with pytest.raises(error):
        call()


def test_the_extension_refuses_what_the_package_would_have_shaped():
    core = tintrate._core
    with pytest.raises(ValueError, match="shape"):
        core.delta_E("CIE 2000", np.ones((3, 2)), np.ones((3, 2)), np.ones(3), 1)
    with pytest.raises(ValueError, match="differ in length"):
        core.delta_E("CIE 2000", np.ones((3, 3)), np.ones((2, 3)), np.ones(3), 1)
    with pytest.raises(ValueError, match="shape"):
        core.sd_to_XYZ(np.ones((2, 43, 1)), 10, 4, 1)
    with pytest.raises(TypeError):
        core.sd_to_XYZ("spectra", 10, 4, 1)
    with pytest.raises(ValueError, match="illuminant id"):
        core.sd_to_XYZ(np.ones((2, 43)), 10, 99, 1)


@pytest.mark.parametrize("bad", [np.nan, np.inf, -np.inf, np.finfo(np.float32).max])
def test_values_that_cannot_be_computed_are_nan(bad):
    lab = LAB.copy()
    lab[1, 2] = bad
    for method in tintrate.DELTA_E_METHODS:
        dE = tintrate.delta_E(LAB, lab, method=method)
        assert np.isnan(dE[1]) and np.isfinite(dE[[0, 2]]).all(), method
    spectra = np.full((3, 43), 50.0)
    spectra[1, 20] = bad
    for function in (tintrate.sd_to_XYZ, tintrate.sd_to_Lab):
        out = function(spectra)
        assert np.isnan(out[1]).all() and np.isfinite(out[[0, 2]]).all()
    result = tintrate.compare(spectra[0], spectra, items=["ΔE00", "L*"], illuminants=["D65"])
    assert np.isnan(result["ΔE00@D65"][1]) and np.isnan(result["L*@D65"][1])
    assert np.isfinite(result["ΔE00@D65"][[0, 2]]).all()
    result = tintrate.compare(spectra[1], spectra, items=["ΔE00", "L*"], illuminants=["D65"])
    assert np.isnan(result["ΔE00@D65"]).all() and np.isnan(result.standard["L*@D65"])
    assert np.isfinite(result["L*@D65"][[0, 2]]).all()


def test_results_never_hold_the_invalid_marker(rng):
    xyz = np.vstack([rng.uniform(0, 100, (200, 3)), np.zeros((1, 3))])
    for values in (tintrate.XYZ_to_Lab(xyz, white=[0.0, 100.0, 100.0]),
                   tintrate.XYZ_to_xyY(xyz), tintrate.XYZ_to_CCT(xyz),
                   np.column_stack(tintrate.Lab_to_munsell(random_lab(rng, 200)))):
        assert not (values == np.finfo(np.float32).max).any()
        assert not np.isinf(values).any()
    assert np.isnan(tintrate.XYZ_to_Lab(xyz, white=[0.0, 100.0, 100.0])).all()
    assert np.isnan(tintrate.XYZ_to_xyY(xyz[-1])).all()
