"""Argument checks and shaping shared by the array functions.

Every public function accepts array-likes of any leading shape whose last axis holds the values
of one colour (3) or one spectrum. They are checked here, flattened to C-contiguous float64 rows
for the extension, and the results are given back the leading shape.
"""

import numbers

import numpy as np

from . import _core

_NUMERIC_KINDS = "iuf"


def float_array(value, name):
    """value as a float64 ndarray; TypeError for anything but real numbers."""
    array = np.asarray(value)
    if array.dtype.kind not in _NUMERIC_KINDS:
        raise TypeError(f"{name} must hold real numbers, not {array.dtype}")
    return array.astype(np.float64, copy=False)


def rows(value, width, name):
    """(rows of shape (n, width), leading shape) of an array whose last axis has `width` values."""
    array = float_array(value, name)
    if width < 1:
        raise ValueError(f"{name} needs at least one value per colour or spectrum")
    if array.ndim == 0 or array.shape[-1] != width:
        raise ValueError(
            f"{name} must have {width} values on its last axis, got shape {array.shape}")
    leading = array.shape[:-1]
    return np.ascontiguousarray(array.reshape(-1, width)), leading


def triple(value, name):
    """Exactly three numbers (a white point)."""
    array = float_array(value, name)
    if array.shape != (3,):
        raise ValueError(f"{name} must hold three values, got shape {array.shape}")
    return np.ascontiguousarray(array)


def broadcast_rows(first, second, width, names):
    """Two arrays broadcast against each other like numpy, as rows of `width` values each."""
    a = float_array(first, names[0])
    b = float_array(second, names[1])
    for array, name in ((a, names[0]), (b, names[1])):
        if array.ndim == 0 or array.shape[-1] != width:
            raise ValueError(
                f"{name} must have {width} values on its last axis, got shape {array.shape}")
    try:
        shape = np.broadcast_shapes(a.shape, b.shape)
    except ValueError:
        raise ValueError(
            f"{names[0]} of shape {a.shape} and {names[1]} of shape {b.shape} do not broadcast"
        ) from None
    a = np.ascontiguousarray(np.broadcast_to(a, shape)).reshape(-1, width)
    b = np.ascontiguousarray(np.broadcast_to(b, shape)).reshape(-1, width)
    return a, b, shape[:-1]


def threads(value):
    """The extension's thread count: 0 (all cores) for None."""
    if value is None:
        return 0
    if isinstance(value, bool) or not isinstance(value, numbers.Integral) or value < 1:
        raise ValueError(f"threads must be a positive integer or None, got {value!r}")
    return int(value)


# Built-in illuminants by the names users write (CIE 15 illuminants and fluorescent lamps) and
# their library ids; 11 and 14 are the two three-band lamps, 17 to 19 the user illuminants of
# a comparison's folder.
ILLUMINANTS = {
    "A": 1, "C": 2, "D50": 3, "D65": 4, "F2": 5, "F6": 6, "F7": 7, "F8": 8, "F10": 9,
    "F11": 10, "TB1": 11, "D55": 12, "D75": 13, "TB2": 14, "ID50": 15, "ID65": 16,
    "USER1": 17, "USER2": 18, "USER3": 19,
}
_ILLUMINANT_NAMES = {v: k for k, v in ILLUMINANTS.items()}


def illuminant_id(value):
    """The library id of an illuminant name ("D65") or id (4)."""
    if isinstance(value, str):
        key = value.strip().upper()
        if key in ILLUMINANTS:
            return ILLUMINANTS[key]
        raise ValueError(
            f"unknown illuminant {value!r}; known: {', '.join(ILLUMINANTS)}")
    if isinstance(value, numbers.Integral) and not isinstance(value, bool):
        if 1 <= value <= 19:
            return int(value)
    raise ValueError(f"unknown illuminant {value!r}")


def illuminant_name(identifier):
    return _ILLUMINANT_NAMES.get(identifier, f"illuminant {identifier}")


def observer_id(value):
    """2 (CIE 1931 2°) or 10 (CIE 1964 10°)."""
    if isinstance(value, str):
        value = value.strip().rstrip("°")
        if value.isdigit():
            value = int(value)
    if isinstance(value, numbers.Integral) and not isinstance(value, bool) and value in (2, 10):
        return int(value)
    raise ValueError(f"observer must be 2 or 10, got {value!r}")


def white_point(white, illuminant, observer):
    """The white point XYZ given, else the library's white point of the illuminant."""
    if white is not None:
        return triple(white, "white")
    return _core.white_point(observer_id(observer), illuminant_id(illuminant))
