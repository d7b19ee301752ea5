"""Comparisons of many samples with one standard through the library's batch comparison, and
the item catalogue."""

import numbers
import os
from collections import namedtuple

import numpy as np

from . import _core
from ._arrays import (float_array, illuminant_id, illuminant_name, observer_id, rows,
                      threads as _threads)
from ._statistics import moments, summarise

#: One catalogue entry: the item code (no condition number; negative for a difference), the
#: short name used as result key, the display name, decimal places, and whether the library's
#: colour-space list shows it.
Item = namedtuple("Item", "code short_name name decimals listed")

_CONDITION_STEP = 10000
_INVALID = float(np.finfo(np.float32).max)  # the library's invalid value
_METAMERISM_INDEX = 2100
_catalogue = None


def items():
    """The library's item catalogue, a list of :class:`Item`."""
    global _catalogue
    if _catalogue is None:
        _catalogue = [Item(*entry) for entry in _core.catalogue()]
    return list(_catalogue)


def _normalised(text):
    # Lower case without blanks, '*' and '_', "Δ" read as "d": "ΔE CMC" and "de cmc" meet.
    return "".join(c for c in text.replace("Δ", "d").lower() if c not in " *_")


def _code_of_short_name(text):
    entries = items()
    exact = [e.code for e in entries if e.short_name == text]
    if len(exact) == 1:
        return exact[0]
    key = _normalised(text)
    loose = sorted({e.code for e in entries if e.short_name and _normalised(e.short_name) == key})
    if len(loose) == 1:
        return loose[0]
    if loose:
        raise ValueError(f"item name {text!r} is ambiguous")
    raise ValueError(f"unknown item {text!r}; tintrate.items() lists the catalogue")


def _with_condition(code, condition):
    return (abs(code) + _CONDITION_STEP * condition) * (-1 if code < 0 else 1)


def code_of(item_id):
    """The catalogue code of an item id (the id without its condition number)."""
    return (abs(item_id) % _CONDITION_STEP) * (-1 if item_id < 0 else 1)


def condition_of(item_id):
    return abs(item_id) // _CONDITION_STEP if abs(item_id) > _CONDITION_STEP else 0


def resolve_items(wanted, illuminants):
    """Item ids and result keys of item arguments.

    An argument is an item id (11101, -16003, 450), or a catalogue short name ("ΔE00", "dE00",
    "L*") optionally followed by "@N" for condition N or "@D65" for the condition of that
    illuminant; a short name alone stands for every condition (conditions 2 and 3 for the
    metamerism index). Keys are "short name@illuminant" ("ΔE00@D65"), or the short name alone
    for items without condition, or "#id" for ids the catalogue does not name.
    """
    names = [illuminant_name(illuminant_id(i)) for i in illuminants]
    short = {e.code: e.short_name for e in items()}
    if isinstance(wanted, (str, numbers.Integral)):
        wanted = [wanted]
    ids = []
    for argument in wanted:
        if isinstance(argument, numbers.Integral) and not isinstance(argument, bool):
            ids.append(int(argument))
            continue
        if not isinstance(argument, str):
            raise ValueError(f"an item is an id or a short name, not {argument!r}")
        text, _, where = argument.partition("@")
        code = _code_of_short_name(text.strip())
        if where:
            where = where.strip()
            if where.isdigit():
                condition = int(where)
            elif where.upper() in [n.upper() for n in names]:
                condition = [n.upper() for n in names].index(where.upper()) + 1
            else:
                raise ValueError(f"no condition {where!r} among {', '.join(names)}")
            if not 1 <= condition <= len(names):
                raise ValueError(f"condition {condition} is not set (conditions 1..{len(names)})")
            ids.append(_with_condition(code, condition))
        else:
            first = 2 if abs(code) == _METAMERISM_INDEX else 1
            ids.extend(_with_condition(code, c) for c in range(first, len(names) + 1))
    keys = []
    for item_id in ids:
        condition = condition_of(item_id)
        name = short.get(code_of(item_id) if condition else item_id, "")
        key = name or f"#{item_id}"
        if condition and 1 <= condition <= len(names):
            label = names[condition - 1]
            if names.count(label) > 1:
                label = f"{label}#{condition}"
            key = f"{key}@{label}"
        elif condition:
            key = f"{key}@{condition}"
        keys.append(key)
    if len(set(keys)) != len(keys):
        raise ValueError("an item is asked for twice")
    return ids, keys


class ComparisonResult(dict):
    """Result arrays keyed like "ΔE00@D65" (each of the samples' leading shape), with

    - ``ids``: key → the library's item id;
    - ``standard``: key → the standard's own value (nan for differences);
    - ``statistics``: key → count, invalid, mean, variance, std, three_std, min, max, range,
      non_uniformity and,
      with a tolerance, passed, failed and pass_percent.
    """

    def __init__(self, values, ids, standard, statistics):
        super().__init__(values)
        self.ids = ids
        self.standard = standard
        self.statistics = statistics


def _factor(values, count, name):
    out = [float(v) for v in np.atleast_1d(np.asarray(values, dtype=np.float64))]
    if len(out) != count:
        raise ValueError(f"{name} takes {count} values")
    return out


class Comparison:
    """A configured comparison (the library's batch comparison object), reusable across blocks.

    ``samples`` are 43-point spectra in percent on the library's grid, or XYZ (last axis 3).
    """

    def __init__(self, items=("ΔE00",), observer=10, illuminants=("D65", "A", "F11"), *,
                 cmc=(1.0, 1.0), k94=(1.0, 1.0, 1.0), k00=(1.0, 1.0, 1.0), folder=None):
        if isinstance(illuminants, (str, numbers.Integral)):
            illuminants = [illuminants]
        illuminants = list(illuminants)
        if not 1 <= len(illuminants) <= 3:
            raise ValueError("one to three illuminants are needed")
        self.ids, self.keys = resolve_items(items, illuminants)
        self.observer = observer_id(observer)
        self.illuminants = [illuminant_id(i) for i in illuminants]
        self._arguments = (self.observer, self.illuminants, self.ids, _factor(cmc, 2, "cmc"),
                           _factor(k94, 3, "k94"), _factor(k00, 3, "k00"), _folder(folder))
        self._batch = _core.Comparison(*self._arguments)

    def __reduce__(self):
        # Rebuilt from its settings in another process (a Dask worker).
        return (_rebuild, (self._arguments, self.keys))

    def values(self, standard, samples, threads=None):
        """(n, items) result matrix of samples (..., width) against the standard (width,)."""
        width = np.shape(samples)[-1] if np.ndim(samples) else 0
        if width not in (3, _core.SPECTRUM_POINTS):
            raise ValueError("samples must be 43-point spectra (..., 43) or XYZ (..., 3), got "
                             f"shape {np.shape(samples)}")
        s, leading = rows(samples, width, "samples")
        std = np.ascontiguousarray(float_array(standard, "standard"))
        if std.shape != (width,):
            raise ValueError(f"the standard must have shape ({width},), got {std.shape}")
        return self._batch.compare(std, s, _threads(threads)), leading

    def standard_values(self, standard):
        std = np.ascontiguousarray(float_array(standard, "standard"))
        return self._batch.standard_values(std)


def _folder(folder):
    """The folder of the customisation and user-illuminant files, ending in '/' ("" for the
    library's default, the interpreter's folder)."""
    if folder is None:
        return ""
    text = os.fspath(folder)
    return text if text.endswith("/") else text + "/"


def _rebuild(arguments, keys):
    c = Comparison.__new__(Comparison)
    c._arguments = arguments
    c.observer, c.illuminants, c.ids = arguments[0], arguments[1], arguments[2]
    c.keys = keys
    c._batch = _core.Comparison(*arguments)
    return c


def _usable(values):
    v = np.asarray(values, dtype=np.float64)
    return (np.isfinite(v) & (v != _INVALID)).all(axis=-1)


def tolerance_of(tolerance, keys):
    """Per-key tolerance from a number (every item) or a dict by key or short name."""
    if tolerance is None:
        return {k: None for k in keys}
    if isinstance(tolerance, dict):
        out = {}
        for k in keys:
            short = k.partition("@")[0]
            out[k] = tolerance.get(k, tolerance.get(short))
        return out
    return {k: float(tolerance) for k in keys}


def compare(standard, samples, items=("ΔE00",), observer=10, illuminants=("D65", "A", "F11"),
            *, tolerance=None, wavelengths=None, cmc=(1.0, 1.0), k94=(1.0, 1.0, 1.0),
            k00=(1.0, 1.0, 1.0), folder=None, threads=None):
    """Compares samples with a standard: the library's batch comparison.

    ``standard`` (width,) and ``samples`` (..., width): 43-point reflectance spectra in percent
    on the library's grid (or on ``wavelengths``, resampled as :func:`tintrate.resample`), or
    XYZ (width 3, measured under condition 1). ``items``: catalogue short names or item ids
    (see :func:`resolve_items`). Factors: ``cmc`` = (l, c), ``k94`` and ``k00`` = (kL, kC, kH),
    defaults 1 as the library's. ``folder``: where the customisation file and the user
    illuminants (illuminants "USER1" to "USER3") are read from. ``tolerance``: a number or a dict by key or short name; a value
    passes when its magnitude is at most the tolerance.

    Returns a :class:`ComparisonResult`.
    """
    from . import resample  # the package's resampling, imported late to avoid a cycle

    comparison = Comparison(items, observer, illuminants, cmc=cmc, k94=k94, k00=k00,
                            folder=folder)
    if wavelengths is not None:
        standard, _ = resample(standard, wavelengths)
        samples, _ = resample(samples, wavelengths, threads)
    matrix, leading = comparison.values(standard, samples, threads)
    own = comparison.standard_values(standard)
    # A measurement holding a value that is not finite (or the library's invalid marker) gives
    # nothing that can be computed, as in the array functions: its rows are nan.
    unusable = ~_usable(samples).reshape(-1)
    matrix[unusable] = np.nan
    if not _usable(standard):
        own[:] = np.nan
        matrix[:, [i < 0 for i in comparison.ids]] = np.nan
    tolerances = tolerance_of(tolerance, comparison.keys)
    values, ids, stats, std = {}, {}, {}, {}
    for column, (key, item_id) in enumerate(zip(comparison.keys, comparison.ids)):
        values[key] = matrix[:, column].reshape(leading)
        ids[key] = item_id
        std[key] = own[column]
        stats[key] = summarise(moments(matrix[:, column], tolerances[key]))
    return ComparisonResult(values, ids, std, stats)
