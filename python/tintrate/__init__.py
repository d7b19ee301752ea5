"""Tintrate colorimetry on numpy arrays.

Every function takes arrays of any leading shape whose last axis holds one colour (three values)
or one spectrum, broadcasts pairs like numpy, and runs in the library's compiled code with the
GIL released, on ``threads`` threads (default: all cores).

Conventions (those of the library):

- XYZ on the scale where the perfect white has Y = 100; white points on the same scale;
- reflectance spectra in percent (100 % = 100.0), or fractions with ``scale="fraction"``;
- hue angles in degrees [0, 360);
- observer 2 (CIE 1931 2°) or 10 (CIE 1964 10°); illuminants by name ("D65", "A", "F11", ...).

A value the library cannot compute (its invalid value) is ``nan`` in every result, never the
library's FLT_MAX marker. Bad arguments raise ``TypeError`` (not real numbers) or ``ValueError``
(wrong shapes, unknown illuminants, methods or items) with the library's message.
"""

from collections import namedtuple

import numpy as np

from . import _core
from ._arrays import (ILLUMINANTS, broadcast_rows, float_array, illuminant_id, observer_id, rows,
                      threads as _threads, white_point as _white_point)
from ._comparison import ComparisonResult, compare, items, resolve_items
from ._statistics import combine_moments, moments, summarise

__all__ = [
    "ILLUMINANTS", "WAVELENGTHS", "sd_to_XYZ", "sd_to_Lab", "resample", "XYZ_to_Lab",
    "Lab_to_XYZ", "Lab_to_LCHab", "LCHab_to_Lab", "XYZ_to_xyY", "xyY_to_XYZ",
    "XYZ_to_Hunter_Lab", "Hunter_Lab_to_XYZ", "XYZ_to_Luv", "XYZ_to_Lupvp", "Lab_to_DIN99",
    "delta_E", "DELTA_E_METHODS", "Lab_to_munsell", "munsell_notation", "XYZ_to_CCT",
    "whiteness", "yellowness", "tint", "dominant_wavelength", "white_point", "weighting_table",
    "compare", "items", "ComparisonResult", "resolve_items", "moments", "combine_moments",
    "summarise",
]

#: The library's wavelength grid: 360, 370, ..., 780 nm.
WAVELENGTHS = np.arange(_core.FIRST_WAVELENGTH, _core.FIRST_WAVELENGTH + 10 * _core.SPECTRUM_POINTS,
                        10, dtype=np.float64)

_SCALES = {"percent": 1.0, "fraction": 100.0}

# The tool's limits for measured spectra: coarser grids or shorter ranges are refused.
_COARSEST_PITCH = 20.0
_REQUIRED_RANGE = (400.0, 700.0)


def white_point(illuminant="D65", observer=10):
    """The library's white point XYZ (Y = 100) of a built-in illuminant and observer."""
    return _core.white_point(observer_id(observer), illuminant_id(illuminant))


def weighting_table(illuminant="D65", observer=10):
    """The library's 3 × 43 weighting table (rows X, Y, Z at 360 ... 780 nm)."""
    return _core.weighting_table(observer_id(observer), illuminant_id(illuminant))


def resample(reflectance, wavelengths, threads=None):
    """Spectra (..., m) measured at ``wavelengths`` (m,) on the library's 43-point grid.

    The method is the library's (the tool's) one: decimation where the pitch divides 10 nm and
    the points fall on the grid, Sprague interpolation (CIE 167:2005) for other uniform grids,
    cubic Lagrange interpolation for non-uniform ones; outside the measured range the end
    values carry outward. Grids coarser than 20 nm or not covering 400-700 nm are refused.
    Returns ``(spectra (..., 43), method name)``.
    """
    w = np.ascontiguousarray(float_array(wavelengths, "wavelengths"))
    if w.ndim != 1:
        raise ValueError(f"wavelengths must be one-dimensional, got shape {w.shape}")
    values, leading = rows(reflectance, w.shape[0], "reflectance")
    grid = _core.describe_grid(w)
    if not grid["valid"]:
        raise ValueError("wavelengths must be at least two finite values, strictly rising")
    if grid["pitch"] > _COARSEST_PITCH + 1e-9:
        raise ValueError(f"a grid of {grid['pitch']:g} nm is too coarse (at most 20 nm)")
    if grid["first"] > _REQUIRED_RANGE[0] or grid["last"] < _REQUIRED_RANGE[1]:
        raise ValueError(f"spectra from {grid['first']:g} to {grid['last']:g} nm do not cover "
                         "400-700 nm")
    out, method = _core.resample(w, values, _threads(threads))
    return out.reshape(leading + (_core.SPECTRUM_POINTS,)), method


def _library_spectra(reflectance, wavelengths, scale, threads):
    if scale not in _SCALES:
        raise ValueError(f"scale must be 'percent' or 'fraction', got {scale!r}")
    if wavelengths is None:
        spectra, leading = rows(reflectance, _core.SPECTRUM_POINTS, "reflectance")
    else:
        w = float_array(wavelengths, "wavelengths")
        if w.shape == WAVELENGTHS.shape and np.array_equal(w, WAVELENGTHS):
            spectra, leading = rows(reflectance, _core.SPECTRUM_POINTS, "reflectance")
        else:
            resampled, _ = resample(reflectance, w, threads)
            spectra, leading = rows(resampled, _core.SPECTRUM_POINTS, "reflectance")
    if _SCALES[scale] != 1.0:
        spectra = spectra * _SCALES[scale]
    return spectra, leading


def sd_to_XYZ(reflectance, wavelengths=None, observer=10, illuminant="D65", *, scale="percent",
              threads=None):
    """CIE 15 tristimulus values (Y = 100 for the perfect white) of reflectance spectra.

    ``reflectance`` (..., n) at ``wavelengths`` (n,), default the library's grid
    (:data:`WAVELENGTHS`); other grids are resampled as :func:`resample` does.
    """
    spectra, leading = _library_spectra(reflectance, wavelengths, scale, threads)
    out = _core.sd_to_XYZ(spectra, observer_id(observer), illuminant_id(illuminant),
                          _threads(threads))
    return out.reshape(leading + (3,))


def sd_to_Lab(reflectance, wavelengths=None, observer=10, illuminant="D65", *, scale="percent",
              threads=None):
    """CIE 15 CIELAB of reflectance spectra, relative to the illuminant's white point."""
    spectra, leading = _library_spectra(reflectance, wavelengths, scale, threads)
    out = _core.sd_to_Lab(spectra, observer_id(observer), illuminant_id(illuminant),
                          _threads(threads))
    return out.reshape(leading + (3,))


_NO_WHITE = np.zeros(3)
_NO_FACTORS = np.ones(2)


def _convert(name, values, label, white=None, factors=_NO_FACTORS, threads=None):
    triples, leading = rows(values, 3, label)
    out = _core.convert(name, triples, _NO_WHITE if white is None else white, factors,
                        _threads(threads))
    return out.reshape(leading + (3,))


def XYZ_to_Lab(XYZ, illuminant="D65", observer=10, *, white=None, threads=None):
    """CIE 15 CIELAB of XYZ relative to ``white`` (XYZ) or the illuminant's white point."""
    return _convert("XYZ_to_Lab", XYZ, "XYZ", _white_point(white, illuminant, observer),
                    threads=threads)


def Lab_to_XYZ(Lab, illuminant="D65", observer=10, *, white=None, threads=None):
    """XYZ of CIELAB relative to ``white`` (XYZ) or the illuminant's white point."""
    return _convert("Lab_to_XYZ", Lab, "Lab", _white_point(white, illuminant, observer),
                    threads=threads)


def Lab_to_LCHab(Lab, *, threads=None):
    """CIE 15 (L*, C*ab, hab) with the hue in degrees [0, 360)."""
    return _convert("Lab_to_LCHab", Lab, "Lab", threads=threads)


def LCHab_to_Lab(LCHab, *, threads=None):
    """(L*, a*, b*) of (L*, C*ab, hab in degrees)."""
    return _convert("LCHab_to_Lab", LCHab, "LCHab", threads=threads)


def XYZ_to_xyY(XYZ, *, threads=None):
    """CIE 1931 chromaticity (x, y, Y); nan where X + Y + Z is zero."""
    return _convert("XYZ_to_xyY", XYZ, "XYZ", threads=threads)


def xyY_to_XYZ(xyY, *, threads=None):
    """XYZ of (x, y, Y); nan where y is zero."""
    return _convert("xyY_to_XYZ", xyY, "xyY", threads=threads)


def XYZ_to_Hunter_Lab(XYZ, illuminant="D65", observer=10, *, white=None, threads=None):
    """Hunter Lab relative to ``white`` (XYZ) or the illuminant's white point."""
    return _convert("XYZ_to_Hunter_Lab", XYZ, "XYZ", _white_point(white, illuminant, observer),
                    threads=threads)


def Hunter_Lab_to_XYZ(Lab, illuminant="D65", observer=10, *, white=None, threads=None):
    """XYZ of Hunter Lab relative to ``white`` (XYZ) or the illuminant's white point."""
    return _convert("Hunter_Lab_to_XYZ", Lab, "Lab", _white_point(white, illuminant, observer),
                    threads=threads)


def XYZ_to_Luv(XYZ, illuminant="D65", observer=10, *, white=None, threads=None):
    """CIE 15 CIELUV (L*, u*, v*)."""
    return _convert("XYZ_to_Luv", XYZ, "XYZ", _white_point(white, illuminant, observer),
                    threads=threads)


def XYZ_to_Lupvp(XYZ, illuminant="D65", observer=10, *, white=None, threads=None):
    """(L*, u′, v′): CIE 1976 UCS chromaticity with CIE lightness."""
    return _convert("XYZ_to_Lupvp", XYZ, "XYZ", _white_point(white, illuminant, observer),
                    threads=threads)


def Lab_to_DIN99(Lab, k_E=1.0, k_CH=1.0, *, threads=None):
    """DIN 6176 DIN99 (L99, a99, b99); nan unless k_E > 0 and k_CH > 0."""
    return _convert("Lab_to_DIN99", Lab, "Lab", factors=np.array([k_E, k_CH], dtype=np.float64),
                    threads=threads)


# delta_E methods: (library method, factor names, defaults).
_METHODS = {
    "CIE 1976": ("CIE 1976", (), ()),
    "CIE 1994": ("CIE 1994", ("k_L", "k_C", "k_H"), (1.0, 1.0, 1.0)),
    "CIE 2000": ("CIE 2000", ("k_L", "k_C", "k_H"), (1.0, 1.0, 1.0)),
    "CMC": ("CMC", ("l", "c"), (2.0, 1.0)),
    "DIN99": ("DIN99", ("k_E", "k_CH"), (1.0, 1.0)),
}
_METHOD_ALIASES = {
    "cie1976": "CIE 1976", "cie76": "CIE 1976", "deltaeab": "CIE 1976",
    "cie1994": "CIE 1994", "cie94": "CIE 1994",
    "cie2000": "CIE 2000", "ciede2000": "CIE 2000", "de00": "CIE 2000",
    "cmc": "CMC", "cmc(l:c)": "CMC", "din99": "DIN99",
}
DELTA_E_METHODS = tuple(_METHODS)


def _method(name):
    if not isinstance(name, str):
        raise ValueError(f"method must be a string, got {name!r}")
    if name in _METHODS:
        return name
    key = name.replace(" ", "").replace("-", "").replace("_", "").lower()
    if key in _METHOD_ALIASES:
        return _METHOD_ALIASES[key]
    raise ValueError(f"unknown colour-difference method {name!r}; known: "
                     f"{', '.join(DELTA_E_METHODS)}")


def delta_E(Lab1, Lab2, method="CIE 2000", *, threads=None, **factors):
    """Colour difference of ``Lab2`` (sample) from ``Lab1`` (reference), broadcasting.

    Methods and their parametric factors:

    - ``"CIE 1976"``: ΔE*ab (CIE 15);
    - ``"CIE 1994"``: ΔE94 (CIE 116-1995), ``k_L``, ``k_C``, ``k_H`` (default 1);
    - ``"CIE 2000"``: ΔE00 (CIE 142-2001), ``k_L``, ``k_C``, ``k_H`` (default 1);
    - ``"CMC"``: CMC(l:c) (ISO 105-J03), ``l`` (default 2) and ``c`` (default 1);
    - ``"DIN99"``: ΔE99 (DIN 6176), ``k_E``, ``k_CH`` (default 1).

    CIE 1994 and CMC weight by the reference ``Lab1``; the others are symmetric.
    """
    library, names, defaults = _METHODS[_method(method)]
    unknown = set(factors) - set(names)
    if unknown:
        raise TypeError(f"{method!r} takes the factors {names or 'none'}, not "
                        f"{', '.join(sorted(unknown))}")
    k = [float(factors.get(n, d)) for n, d in zip(names, defaults)]
    k += [1.0] * (3 - len(k))
    a, b, leading = broadcast_rows(Lab1, Lab2, 3, ("Lab1", "Lab2"))
    out = _core.delta_E(library, a, b, np.array(k, dtype=np.float64), _threads(threads))
    return out.reshape(leading)


def Lab_to_munsell(Lab, illuminant="C", *, threads=None):
    """Munsell (hue, value, chroma) of CIELAB colours (2° observer) under illuminant C or D65.

    Hue is the library's hue number in (0, 10]: 1 = 10R, 2 = 10YR, ..., 10 = 10RP, 0.5 = 5R. A
    neutral (C* < 0.095) has chroma 0. Colours outside the Munsell lattice give nan. Returns the
    tuple ``(hue, value, chroma)`` of arrays; :func:`munsell_notation` writes them as text.
    """
    key = str(illuminant).strip().upper()
    if key not in ("C", "D65"):
        raise ValueError(f"Munsell conversion is for illuminant C or D65, not {illuminant!r}")
    triples, leading = rows(Lab, 3, "Lab")
    out = _core.Lab_to_munsell(triples, key == "C", _threads(threads)).reshape(leading + (3,))
    return out[..., 0], out[..., 1], out[..., 2]


_MUNSELL_FAMILIES = ("R", "YR", "Y", "GY", "G", "BG", "B", "PB", "P", "RP")


def _notation(hue, value, chroma, decimals):
    if not (np.isfinite(hue) and np.isfinite(value) and np.isfinite(chroma)):
        return ""
    if chroma == 0.0:
        return f"N {value:.{decimals}f}/"
    family = min(max(int(np.ceil(hue)) - 1, 0), 9)
    step = (hue - family) * 10.0
    return f"{step:.{decimals}f}{_MUNSELL_FAMILIES[family]} {value:.{decimals}f}/{chroma:.{decimals}f}"


def munsell_notation(hue, value, chroma, decimals=1):
    """Munsell notation text ("5.0R 4.0/14.0", "N 5.0/"; "" for nan) of hue, value, chroma."""
    h, v, c = np.broadcast_arrays(float_array(hue, "hue"), float_array(value, "value"),
                                  float_array(chroma, "chroma"))
    out = np.empty(h.shape, dtype=object)
    for index in np.ndindex(h.shape):
        out[index] = _notation(h[index], v[index], c[index], decimals)
    return out if out.shape else out[()]


def XYZ_to_CCT(XYZ, *, threads=None):
    """Correlated colour temperature (K) and Duv (CIE 1960 UCS) of XYZ, shape (..., 2).

    nan outside 2300 K to 20000 K or where |Duv| ≥ 0.1.
    """
    triples, leading = rows(XYZ, 3, "XYZ")
    return _core.XYZ_to_CCT(triples, _threads(threads)).reshape(leading + (2,))


# Index items of the catalogue: method → item code (and the illuminant the formula fixes).
_WHITENESS = {"CIE": 2201, "ASTM E313-73": 2202, "Hunter": 2203, "Taube": 2204, "Stensby": 2205,
              "Berger": 2206, "ASTM E313": 2209, "ASTM E313 (C)": 2207, "ASTM E313 (D50)": 2208,
              "ASTM E313 (D65)": 2209}
_TINT = {"CIE": 2601, "ASTM E313": 2609, "ASTM E313 (C)": 2607, "ASTM E313 (D50)": 2608,
         "ASTM E313 (D65)": 2609}
_YELLOWNESS = {"ASTM D1925": 2301, "ASTM E313-73": 2302, "ASTM E313": 2304,
               "ASTM E313 (C)": 2303, "ASTM E313 (D65)": 2304, "DIN 6167": 2306,
               "DIN 6167 (C)": 2305, "DIN 6167 (D65)": 2306}


# The method names with the year of the formula, as the field also writes them.
_METHOD_YEARS = {"CIE 2004": "CIE", "Berger 1959": "Berger", "Taube 1960": "Taube",
                 "Stensby 1968": "Stensby", "ASTM E313-96": "ASTM E313"}


def _index(kind, table, XYZ, method, observer, illuminant, threads, codes=None):
    method = _METHOD_YEARS.get(method, method)
    if method not in table:
        raise ValueError(f"unknown {kind} method {method!r}; known: {', '.join(table)}")
    wanted = [table[method]] if codes is None else codes
    triples, leading = rows(XYZ, 3, "XYZ")
    comparison = _core.Comparison(observer_id(observer), [illuminant_id(illuminant)],
                                  [10000 + c for c in wanted], [1.0, 1.0], [1.0, 1.0, 1.0],
                                  [1.0, 1.0, 1.0], "")
    reference = triples[0] if len(triples) else np.full(3, 50.0)
    values = comparison.compare(np.ascontiguousarray(reference), triples, _threads(threads))
    return values.reshape(leading + ((len(wanted),) if codes is not None else ()))


def whiteness(XYZ, method="CIE", observer=10, illuminant="D65", *, threads=None):
    """Whiteness index of XYZ measured under ``illuminant`` and ``observer``.

    Methods: "CIE" (CIE 15), "ASTM E313" (E313-96; "(C)", "(D50)", "(D65)" pick the
    coefficients, give XYZ under that illuminant), "ASTM E313-73", "Hunter", "Taube", "Stensby",
    "Berger". nan where the library's formula does not apply (e.g. outside E313's range).
    """
    return _index("whiteness", _WHITENESS, XYZ, method, observer, illuminant, threads)


def tint(XYZ, method="CIE", observer=10, illuminant="D65", *, threads=None):
    """Tint of XYZ: "CIE" (CIE 15) or "ASTM E313" ("(C)", "(D50)", "(D65)")."""
    return _index("tint", _TINT, XYZ, method, observer, illuminant, threads)


def yellowness(XYZ, method="ASTM E313", observer=10, illuminant="D65", *, threads=None):
    """Yellowness index: "ASTM E313" (E313-96, "(C)" or "(D65)"), "ASTM E313-73",
    "ASTM D1925", "DIN 6167" ("(C)" or "(D65)")."""
    return _index("yellowness", _YELLOWNESS, XYZ, method, observer, illuminant, threads)


def dominant_wavelength(XYZ, observer=10, illuminant="D65", *, threads=None):
    """CIE 15 dominant (or complementary) wavelength (nm) and excitation purity (%) of XYZ
    measured under ``illuminant``, as two arrays: the library's items λd and pe. nan at the
    white point or where no wavelength brackets the direction.
    """
    values = _index("dominant wavelength", {"CIE": 0}, XYZ, "CIE", observer, illuminant,
                    threads, codes=[3051, 3052])
    return values[..., 0], values[..., 1]
