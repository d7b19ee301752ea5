"""Chunked versions of the array functions on Dask arrays and dataframes.

Every function maps the in-memory function over the blocks of its input with ``map_blocks``:
the leading axes may be chunked freely, the last axis (the wavelengths of a spectrum, the three
values of a colour) is brought into one chunk. Results are lazy Dask arrays with the input's
leading chunks. Each block is computed on ``threads`` threads (default 1: Dask's workers are the
parallelism); the numbers are those of the in-memory functions, block by block.

:func:`compare` compares the samples of a Dask array or dataframe with one standard. Its values
are lazy, and its statistics combine the moments of every block exactly (counts, means and sums
of squared deviations by the pairwise update, minima, maxima and pass counts), so they are
those of all samples at once.

The same code runs on a ``dask.distributed`` cluster::

    from dask.distributed import Client
    client = Client("tcp://scheduler.example.org:8786")
    lab = tintrate.dask.sd_to_Lab(cube)          # cube: dask array (..., 43)
    lab.to_zarr("lab.zarr")                      # computed and written block by block
"""

import functools
import threading

import dask
import dask.array as da
import numpy as np

import tintrate
from ._comparison import Comparison, ComparisonResult, _usable, tolerance_of
from ._statistics import combine_moments, moments, summarise

__all__ = ["sd_to_XYZ", "sd_to_Lab", "resample", "XYZ_to_Lab", "Lab_to_XYZ", "Lab_to_LCHab",
           "XYZ_to_xyY", "XYZ_to_Hunter_Lab", "Lab_to_DIN99", "XYZ_to_CCT", "delta_E",
           "compare", "LazyComparison", "map_colour_function"]


def _as_array(values, width=None):
    """A Dask array whose last axis is one chunk."""
    array = values if isinstance(values, da.Array) else da.asarray(values)
    if array.ndim == 0:
        raise ValueError("a colour or spectrum array needs at least one axis")
    if width is not None and array.shape[-1] != width:
        raise ValueError(f"the last axis must hold {width} values, got shape {array.shape}")
    if len(array.chunks[-1]) != 1:
        array = array.rechunk({array.ndim - 1: -1})
    return array


def map_colour_function(function, values, out_width, in_width=None, *, name=None, **kwargs):
    """``function(block, **kwargs)`` over the blocks of ``values`` (last axis in one chunk),
    giving ``out_width`` values per colour (0: one value, the last axis dropped). ``name``
    names the result's keys (default: a hash of the arguments)."""
    array = _as_array(values, in_width)
    kwargs.setdefault("threads", 1)
    call = functools.partial(function, **kwargs)
    if out_width == 0:
        return array.map_blocks(call, drop_axis=array.ndim - 1, dtype=np.float64, name=name)
    return array.map_blocks(call, chunks=array.chunks[:-1] + ((out_width,),), dtype=np.float64,
                            name=name)


def _spectral(function):
    def chunked(reflectance, wavelengths=None, observer=10, illuminant="D65", *,
                scale="percent", threads=1):
        width = None if wavelengths is None else len(wavelengths)
        return map_colour_function(function, reflectance, 3, width, wavelengths=wavelengths,
                                   observer=observer, illuminant=illuminant, scale=scale,
                                   threads=threads)
    chunked.__name__ = function.__name__
    chunked.__doc__ = f"Chunked :func:`tintrate.{function.__name__}`."
    return chunked


sd_to_XYZ = _spectral(tintrate.sd_to_XYZ)
sd_to_Lab = _spectral(tintrate.sd_to_Lab)


def _resampled(block, wavelengths, threads):
    return tintrate.resample(block, wavelengths, threads)[0]


def resample(reflectance, wavelengths, *, threads=1):
    """Chunked :func:`tintrate.resample` (the spectra only)."""
    return map_colour_function(_resampled, reflectance, tintrate.WAVELENGTHS.size,
                               len(wavelengths), wavelengths=np.asarray(wavelengths),
                               threads=threads)


def _triples(function, out_width=3):
    def chunked(values, *args, threads=1, **kwargs):
        call = functools.partial(function, *args, **kwargs)
        return map_colour_function(call, values, out_width, 3, threads=threads)
    chunked.__name__ = function.__name__
    chunked.__doc__ = f"Chunked :func:`tintrate.{function.__name__}`."
    return chunked


XYZ_to_Lab = _triples(tintrate.XYZ_to_Lab)
Lab_to_XYZ = _triples(tintrate.Lab_to_XYZ)
Lab_to_LCHab = _triples(tintrate.Lab_to_LCHab)
XYZ_to_xyY = _triples(tintrate.XYZ_to_xyY)
XYZ_to_Hunter_Lab = _triples(tintrate.XYZ_to_Hunter_Lab)
Lab_to_DIN99 = _triples(tintrate.Lab_to_DIN99)
XYZ_to_CCT = _triples(tintrate.XYZ_to_CCT, out_width=2)


def _delta_E_block(a, b, method, threads, factors):
    return tintrate.delta_E(a, b, method=method, threads=threads, **factors)


def delta_E(Lab1, Lab2, method="CIE 2000", *, threads=1, **factors):
    """Chunked :func:`tintrate.delta_E`; the two arrays broadcast like numpy."""
    a, b = _as_array(Lab1, 3), _as_array(Lab2, 3)
    a, b = da.broadcast_arrays(a, b)
    a, b = _as_array(a), _as_array(b)
    return da.map_blocks(_delta_E_block, a, b, method=method, threads=threads, factors=factors,
                         drop_axis=a.ndim - 1, dtype=np.float64)


# ---- compare ---------------------------------------------------------------------------------

_local = threading.local()


def _comparison(settings):
    """The comparison of these settings for this thread (one batch object per caller)."""
    cache = getattr(_local, "comparisons", None)
    if cache is None:
        cache = _local.comparisons = {}
    if settings not in cache:
        items, observer, illuminants, cmc, k94, k00, folder = settings
        cache[settings] = Comparison(list(items), observer, list(illuminants), cmc=cmc,
                                     k94=k94, k00=k00, folder=folder)
    return cache[settings]


def _compare_block(samples, standard, settings, threads):
    comparison = _comparison(settings)
    values, _ = comparison.values(standard, samples.reshape(-1, samples.shape[-1]), threads)
    values[~_usable(samples).reshape(-1)] = np.nan
    if not _usable(standard):
        values[:, [i < 0 for i in comparison.ids]] = np.nan
    return values.reshape(samples.shape[:-1] + (values.shape[1],))


def _block_moments(values, tolerances):
    flat = values.reshape(-1, values.shape[-1])
    return [moments(flat[:, column], tolerance) for column, tolerance in enumerate(tolerances)]


def _combine(parts):
    combined = parts[0]
    for part in parts[1:]:
        combined = [combine_moments(a, b) for a, b in zip(combined, part)]
    return combined


def _tree(parts, combine, fan_in=8):
    """A tree of delayed combinations, so no task holds every block's moments at once."""
    while len(parts) > 1:
        parts = [dask.delayed(combine)(parts[i:i + fan_in]) for i in range(0, len(parts), fan_in)]
    return parts[0]


class LazyComparison:
    """A comparison not yet computed.

    ``values``: the Dask array (..., items); ``[key]``: one item's lazy values;
    ``statistics``: a Delayed giving key → statistics; ``compute()`` computes both at once
    and gives a :class:`tintrate.ComparisonResult`.
    """

    def __init__(self, values, keys, ids, standard, statistics):
        self.values = values
        self.keys = keys
        self.ids = ids
        self.standard = standard
        self.statistics = statistics

    def __getitem__(self, key):
        return self.values[..., self.keys.index(key)]

    def to_dataframe(self):
        """The values as a Dask dataframe with one column per key (two-dimensional input)."""
        import dask.dataframe as dd
        if self.values.ndim != 2:
            raise ValueError("a dataframe needs one row per sample")
        return dd.from_dask_array(self.values, columns=self.keys)

    def compute(self, **kwargs):
        values, statistics = dask.compute(self.values, self.statistics, **kwargs)
        arrays = {key: values[..., column] for column, key in enumerate(self.keys)}
        return ComparisonResult(arrays, dict(zip(self.keys, self.ids)), self.standard,
                                statistics)


def _samples_array(samples, columns):
    try:
        import dask.dataframe as dd
        frame_types = (dd.DataFrame,)
    except ImportError:  # dataframes need pandas
        frame_types = ()
    if frame_types and isinstance(samples, frame_types):
        frame = samples if columns is None else samples[list(columns)]
        return frame.to_dask_array(lengths=True).astype(np.float64)
    if columns is not None:
        raise ValueError("columns= selects dataframe columns")
    return samples if isinstance(samples, da.Array) else da.asarray(samples)


def compare(standard, samples, items=("ΔE00",), observer=10, illuminants=("D65", "A", "F11"),
            *, tolerance=None, wavelengths=None, columns=None, cmc=(1.0, 1.0),
            k94=(1.0, 1.0, 1.0), k00=(1.0, 1.0, 1.0), folder=None, threads=1):
    """Chunked :func:`tintrate.compare` over a Dask array (..., width) or a Dask dataframe
    (one sample per row; ``columns`` picks the spectrum's or X, Y, Z columns in order).

    Returns a :class:`LazyComparison`.
    """
    array = _samples_array(samples, columns)
    if wavelengths is not None:
        standard = tintrate.resample(standard, wavelengths)[0]
        array = resample(array, wavelengths, threads=threads)
    array = _as_array(array)
    comparison = Comparison(items, observer, illuminants, cmc=cmc, k94=k94, k00=k00,
                            folder=folder)
    settings = (tuple(comparison.ids), comparison.observer, tuple(comparison.illuminants),
                tuple(cmc), tuple(k94), tuple(k00), folder)
    standard = np.ascontiguousarray(tintrate.float_array(standard, "standard"))
    own = comparison.standard_values(standard)
    if not _usable(standard):
        own[:] = np.nan
    if array.shape[-1] not in (3, tintrate.WAVELENGTHS.size) or standard.shape != array.shape[-1:]:
        raise ValueError(f"samples (..., 43 or 3) and a standard of their last dimension are "
                         f"needed, got {array.shape} and {standard.shape}")
    width = len(comparison.ids)
    values = array.map_blocks(_compare_block, standard, settings, threads,
                              chunks=array.chunks[:-1] + ((width,),), dtype=np.float64)
    tolerances = tolerance_of(tolerance, comparison.keys)
    per_key = [tolerances[k] for k in comparison.keys]
    blocks = values.to_delayed().ravel().tolist()
    parts = [dask.delayed(_block_moments)(block, per_key) for block in blocks]
    combined = _tree(parts, _combine)
    statistics = dask.delayed(lambda m: {k: summarise(v) for k, v in zip(comparison.keys, m)})(
        combined)
    return LazyComparison(values, comparison.keys, comparison.ids,
                          dict(zip(comparison.keys, own)), statistics)
