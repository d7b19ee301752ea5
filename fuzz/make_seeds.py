#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz harnesses into fuzz/corpus/<harness>/.

Usage: python3 fuzz/make_seeds.py [output folder, default fuzz/corpus]

The facade seeds are call sequences in the byte format that fuzz/FuzzInput.h decodes (numbers are
written in their raw form); the other seeds are small user-illuminant files and customisation
files. Standard library only.
"""
import os
import struct
import sys

RAW_INT = b"\xff"  # FuzzInput::integer: selector >= 240 reads 32 raw bits
RAW_REAL = b"\xff"  # FuzzInput::real: selector >= 236 reads 64 raw bits


def integer(v):
    return RAW_INT + struct.pack("<i", v)


def real(v):
    return RAW_REAL + struct.pack("<d", v)


def in_range(v, lo):
    return bytes([v - lo])


def length(n):
    return b"\xff" + struct.pack("<H", n)


def values(vs):
    return length(len(vs)) + b"\x03" + b"".join(real(v) for v in vs)


def fill(start, step=None):
    out = real(start)
    out += b"\x00" if step is None else b"\x01" + real(step)
    return out + b"\x00"  # no pokes


# ---- facade calls ---------------------------------------------------------------------------
SPECIMEN, SETTINGS, CONVERSION, STATISTICS, T_RECORD, T_SECOND, T_THIRD = 0, 2, 3, 4, 5, 6, 7


def observer_illuminants(observers, illuminants):
    out = bytes([SPECIMEN, 0, 6, len(observers)])
    for o in observers:
        out += integer(o) + b"\x00"
    if not observers:
        out += b"\x00"
    out += bytes([len(illuminants)])
    for i in illuminants:
        out += integer(i) + b"\x00"
    return out


def measurement43(target, start, step, tag):
    return bytes([SPECIMEN, 1 if target else 0, 4]) + fill(start, step) + integer(tag)


def set_spectral(target, kind, pitch, start, end, tag0, v0, second=None):
    out = bytes([SPECIMEN, 1 if target else 0, 2]) + in_range(kind, 0)
    out += integer(pitch) + integer(start) + integer(end) + integer(tag0) + values(v0)
    if second is None:
        return out + b"\x00"
    return out + b"\x01" + integer(second[0]) + values(second[1])


def add_spectral(target, record, kind, pitch, start, end, tag, v):
    out = bytes([SPECIMEN, 1 if target else 0, 0]) + in_range(record, 0) + in_range(kind, 0)
    return out + integer(pitch) + integer(start) + integer(end) + integer(tag) + values(v)


def set_xyz(target, condition, observer, illuminant, tag0, xyz0, second=None):
    out = bytes([SPECIMEN, 1 if target else 0, 3]) + in_range(condition, 0)
    out += integer(observer) + integer(illuminant) + integer(tag0) + values(xyz0)
    if second is None:
        return out + b"\x00"
    return out + b"\x01" + integer(second[0]) + values(second[1])


def item_list(ids):
    out = length(len(ids))
    for i in ids:
        out += b"\xf0" + integer(i) + b"\x00"  # any id, unset value
    return out


def tintrate_second(target, ids):
    return bytes([T_SECOND, 1, 1 if target else 0]) + item_list(ids)


def tintrate_record(target, record, ids):
    return bytes([T_RECORD, 1, 1 if target else 0]) + item_list(ids) + integer(record)


def tintrate_third(target, ids, ids1):
    return bytes([T_THIRD, 1, 1 if target else 0]) + item_list(ids) + item_list(ids1) + b"\x00"


def conversion(which, xyz, condition=1, observer=2, illuminant=4):
    out = bytes([CONVERSION]) + fill(xyz[0]) + bytes([which])
    return out + in_range(condition, 0) + integer(observer) + integer(illuminant) + b"\x00"


def statistics(op, set_number, item, extra=b""):
    return bytes([STATISTICS]) + in_range(set_number, 0) + b"\x00" + integer(item) + bytes([op]) + extra


def add_data(set_number, item, vs):
    extra = bytes([len(vs) - 1]) + b"".join(real(v) + in_range(0, 0) for v in vs)
    return statistics(3, set_number, item, extra)


def set_user_illuminant(slot, name, start, step):
    return bytes([SETTINGS, 10]) + in_range(slot, 0) + bytes([len(name)]) + name + fill(start, step)


PAPER = [80.0 - 0.5 * i for i in range(43)]
ITEMS = [11001, 11002, 11003, 11101, 11102, 11103, 11201, 11203, -16000, -16001, -26000, 450, -450,
         11301, 12101, 31101, 800, 900, -900, 41101, 11100, -14121, -14221, -16301, -16302, 12150,
         12155, -12156, 12110, 12120, -14101, -14030]


def text(data):
    """FuzzInput::text: a length byte (255: a 16-bit length follows), then the bytes."""
    if len(data) < 255:
        return bytes([len(data)]) + data
    return b"\xff" + struct.pack("<H", len(data)) + data


def facade_seeds():
    """Each facade seed starts with the start-up byte: bit 0 a customisation file follows, bit 1
    a user-illuminant file follows; 0 writes neither."""
    for name, calls in facade_calls():
        yield name, b"\x00" + calls
    files = dict(customisation_seeds())
    ramp = [100.0 + i for i in range(85)]
    zeros = [0.0] * 85
    user_file = slot(b"lamp", ramp) + slot(b"", zeros) + slot(b"bulb", ramp[::-1])
    yield "startup_files", (b"\x03" + text(files["all_keys"]) + text(user_file) +
                            observer_illuminants([2], [17, 4, 19]) +
                            measurement43(True, 50, 0.5, 0) + measurement43(False, 48, 0.6, 0) +
                            tintrate_second(False, ITEMS) +
                            set_user_illuminant(2, b"lamp 2", 90.0, 0.25) +
                            tintrate_second(False, ITEMS))
    yield "startup_odd_files", (b"\x03" + text(files["odd_lines"]) + text(user_file[:700]) +
                                observer_illuminants([10], [18, 17]) +
                                measurement43(True, 50, 0.5, 0) + tintrate_second(True, ITEMS))


def facade_calls():
    yield "lab_and_delta_e", (observer_illuminants([2], [4, 1, 2]) + measurement43(True, 50, 0.5, 0)
                              + measurement43(False, 48, 0.6, 202)
                              + tintrate_second(False, ITEMS) + tintrate_second(True, ITEMS))
    yield "two_records", (observer_illuminants([10], [4, 3]) +
                          set_spectral(True, 1, 10, 400, 700, 0, PAPER[:31], (0, PAPER[5:36])) +
                          set_spectral(False, 1, 10, 400, 700, 0, PAPER[1:32], (0, PAPER[6:37])) +
                          tintrate_third(False, ITEMS, ITEMS) + tintrate_record(False, 1, ITEMS))
    yield "spectrum_401", (observer_illuminants([2], [4]) +
                           set_spectral(True, 3, 1, 380, 780, 0, [0.5] * 401) +
                           set_spectral(False, 3, 1, 380, 780, 0, [0.4] * 401) +
                           add_spectral(False, 1, 3, 1, 380, 780, 0, [0.4] * 402) +
                           tintrate_second(False, ITEMS))
    yield "tristimulus", (observer_illuminants([2], [4, 1]) +
                          set_xyz(True, 1, 2, 4, 0, [41.2, 35.8, 10.1]) +
                          set_xyz(False, 1, 2, 4, 0, [40.0, 36.0, 11.0], (0, [39.0, 35.0, 12.0])) +
                          set_xyz(False, 2, 2, 1, 0, [1.0, 2.0]) +
                          tintrate_second(False, ITEMS))
    yield "bad_records", (observer_illuminants([2], [4]) +
                          add_spectral(True, 7, 1, 10, 360, 780, 0, PAPER) +
                          add_spectral(True, 0, 1, 10, 360, 780, 0, [3.4028234663852886e38] + PAPER) +
                          add_spectral(False, 0, 1, 0, 360, 780, 0, PAPER) +
                          add_spectral(False, 1, 1, 10, 2147483640, 780, 0, PAPER) +
                          tintrate_record(False, 9, ITEMS) + tintrate_record(False, -1, ITEMS))
    yield "conversions", b"".join(conversion(w, [50.0, 20.0, 30.0]) for w in range(12))
    yield "statistics", (add_data(1, 11101, [1.0, 2.0, 4.0]) + add_data(11, 11101, [1.0]) +
                         b"".join(statistics(op, s, 11101) for op in range(6, 15) for s in (1, 0, 11)))
    yield "user_illuminant", (set_user_illuminant(1, b"lamp", 100.0, 0.5) +
                              set_user_illuminant(4, b"nowhere", 1.0, None) +
                              observer_illuminants([2], [17, 18, 19]) +
                              measurement43(True, 50, 0.5, 0) + tintrate_second(True, ITEMS))


# ---- user-illuminant files ------------------------------------------------------------------
def slot(name, spd, utf16=False):
    if utf16:
        units = name.encode("utf-16-le")
        out = b"\xff\xfe\xff" + bytes([len(units) // 2]) + units
    elif len(name) < 255:
        out = bytes([len(name)]) + name
    else:
        out = b"\xff" + struct.pack("<H", len(name)) + name
    return out + b"".join(struct.pack("<d", v) for v in spd)


def illuminant_seeds():
    ramp = [100.0 + i for i in range(85)]
    zeros = [0.0] * 85
    yield "empty_slots", slot(b"", zeros) * 3
    yield "three_names", slot(b"one", ramp) + slot(b"two", zeros) + slot(b"x" * 300, ramp)
    yield "utf8_name", slot(b"", zeros) + slot("Lampe \u00e9".encode("utf-8"), ramp) + slot(b"", zeros)
    yield "utf16_name", slot("Lampe \u00e9", ramp, utf16=True) + slot(b"", zeros) * 2
    yield "truncated", (slot(b"one", ramp) + slot(b"two", ramp))[:1000]
    yield "length_4gib", slot(b"one", ramp) + b"\xff\xff\xff\xff\xff\xff\xff" + b"a" * 64


# ---- customisation files --------------------------------------------------------------------
def customisation_seeds():
    yield "all_keys", (b"; formula constants\n#ORVALLE_KL = 1.5 ; lightness\n#ORVALLE_KC=1.2\n"
                       b"#ORVALLE_KH = 1\n#ORVALLE_P = 0.02\n#ORVALLE_Q = 0.04\n#ORVALLE_R = 0.01\n"
                       b"#ORVALLE_S = 70\n#CGV_WET_520_1 = -0.6\n#CGV_WET_520_2 = 46\n"
                       b"#CGV_DRY_560_2 = 86.5\n#ASH_WET_1 = -0.04\n#ASH_DRY_2 = 5.9\n"
                       b"#ASH_WET_REF = 560\n#ASH_DRY_REF = 520\n")
    yield "odd_lines", (b"# ORVALLE_KL = 2\n#ORVALLE_KL 2\r\n#ORVALLE_KL = 1,5\r\n#ASH_WET_REF = 99999999999\n"
                        b"#ORVALLE_S = inf\n#ORVALLE_P = nan\n#ORVALLE_Q = 1e999\n\n  #ASH_DRY_REF = 1\n#=\n#")


# ---- the tool's files, arguments and the formula class ----------------------------------------
CSV, CGATS, CGATS_TXT, CXF, CXF_MXF = 0, 1, 2, 3, 4


def cxf(objects):
    """A CxF3 document of (name, 31 reflectance factors from 400 nm at 10 nm) or (name, XYZ)."""
    body = ""
    for i, (name, values) in enumerate(objects):
        if len(values) == 3:
            x, y, z = values
            colour = (f'<cc:ColorCIEXYZ ColorSpecification="tri"><cc:X>{x}</cc:X><cc:Y>{y}</cc:Y>'
                      f'<cc:Z>{z}</cc:Z></cc:ColorCIEXYZ>')
        else:
            colour = ('<cc:ReflectanceSpectrum ColorSpecification="spec" StartWL="400">' +
                      " ".join(f"{v:.4f}" for v in values) + "</cc:ReflectanceSpectrum>")
        body += (f'<cc:Object ObjectType="Sample" Name="{name}" Id="{i + 1}"><cc:ColorValues>'
                 f"{colour}</cc:ColorValues></cc:Object>\n")
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<cc:CxF xmlns:cc="http://colorexchangeformat.com/CxF3-core"><cc:Resources>\n'
            f"<cc:ObjectCollection>\n{body}</cc:ObjectCollection>\n"
            "<cc:ColorSpecificationCollection>"
            '<cc:ColorSpecification Id="spec"><cc:MeasurementSpec>'
            '<cc:WavelengthRange StartWL="400" Increment="10"/></cc:MeasurementSpec>'
            "</cc:ColorSpecification>"
            '<cc:ColorSpecification Id="tri"><cc:TristimulusSpec><cc:Illuminant>D65</cc:Illuminant>'
            "<cc:Observer>10</cc:Observer></cc:TristimulusSpec></cc:ColorSpecification>"
            "</cc:ColorSpecificationCollection></cc:Resources></cc:CxF>\n").encode()


def cli_file_seeds():
    """Format byte, option byte, then the file."""
    spectra = "nm,std,s1,s2\n" + "".join(
        f"{nm},{40 + k * 0.5:.2f},{41 + k * 0.4:.2f},{39 + k * 0.6:.2f}\n"
        for k, nm in enumerate(range(360, 790, 10)))
    yield "csv_spectra", bytes([CSV, 0x04]) + spectra.encode()
    yield "csv_spectra_three_conditions", bytes([CSV, 0x18]) + spectra.encode()
    yield "csv_tristimulus", bytes([CSV, 0x10]) + b"name,X,Y,Z\nstd,40,42,45\ns1,41,42,44\n"
    yield "csv_semicolon_fraction", bytes([CSV, 0x01]) + spectra.replace(",", ";").replace(
        ";std", ";std").encode()
    cgats = ("CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_NAME SPEC_400 SPEC_410 "
             "SPEC_420\nEND_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n\"a\" 10 20 30\n"
             "\"b\" 11 21 31\nEND_DATA\n")
    yield "cgats_spectra", bytes([CGATS, 0x00]) + cgats.encode()
    yield "cgats_txt_xyz", bytes([CGATS_TXT, 0x00]) + (
        "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\n"
        "END_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1 40 42 45\n2 41 42 44\nEND_DATA\n").encode()
    yield "cxf_spectra", bytes([CXF, 0x04]) + cxf([("std", [0.40 + 0.004 * k for k in range(31)]),
                                                  ("s1", [0.41 + 0.0038 * k for k in range(31)])])
    yield "cxf_xyz", bytes([CXF_MXF, 0x00]) + cxf([("std", (40.0, 42.0, 45.0)),
                                                   ("s1", (41.0, 42.0, 44.0))])
    # Inputs that once hung the picture or overflowed conversions to int.
    yield "far_out_tristimulus", bytes([CSV, 0x00]) + b"name,X,Y,Z\nstd,40,42,-6.7e21\ns1,40,42,-6.7e21\n"
    yield "wavelength_1e30", bytes([CSV, 0x00]) + b"nm,std,s1\n1e30,10,11\n410,10,11\n"
    yield "wavelengths_far_apart", bytes([CSV, 0x00]) + b"nm,std,s1\n2000000000,10,11\n-2000000000,10,11\n"
    yield "cgats_sets_beyond_int", bytes([CGATS, 0x00]) + cgats.replace(
        "NUMBER_OF_SETS 2", "NUMBER_OF_SETS 22147500000").encode()


def cli_argument_seeds():
    """Parser byte (low bits: observer, illuminant, format, item, tolerance, double, int; high
    nibble: conditions), then the argument."""
    yield "observer", b"\x00" + b"10"
    yield "illuminant", b"\x01" + b"d65"
    yield "illuminant_user", b"\x01" + b"USER2"
    yield "format", b"\x02" + b"json"
    yield "item_name", b"\x23" + b"dE00"
    yield "item_at_condition", b"\x23" + b"L*@2"
    yield "item_id", b"\x13" + b"-26001"
    yield "item_int_min", b"\x03" + b"-2147483648"
    yield "tolerance", b"\x24" + b"dE CMC=1.5"
    yield "double", b"\x05" + b"-1e308"


def routine_seeds():
    """Member byte, then the arguments as FuzzInput draws them (zeros: the short forms)."""
    for member in range(70):
        yield f"member_{member:02d}", bytes([member]) + b"\x05" * 64
    # Every argument NaN, infinite or 1e300 (FuzzInput::real selectors 18, 19 and 21): each
    # member must answer finite values or the invalid value.
    for kind, selector in (("nan", 18), ("inf", 19), ("huge", 21)):
        for member in range(70):
            yield f"{kind}_member_{member:02d}", bytes([member]) + bytes([selector]) * 96


# ---- batch settings and specimens -----------------------------------------------------------
def batch_ids():
    """The id table of batch_fuzzer.cpp, in its order."""
    spaces = [1001, 1002, 1003, 1101, 1102, 1103, 1122, 1123, 1202, 1203, 1221, 1222, 1223, 1301,
              1302, 1303, 1402, 1403, 1502, 1503, 1601, 1602, 1603]
    differences = [1651, 1652, 1653, 1661, 1662, 6000, 6001, 6002, 6003, 6004, 6005, 6006, 6007,
                   6008, 6101, 6102, 6103, 6151, 6152, 6153, 6201, 6202, 6203, 6251, 6252, 6253]
    ids = []
    for n in (1, 2, 3):
        for c in spaces:
            ids += [10000 * n + c, -(10000 * n + c)]
        ids += [-(10000 * n + d) for d in differences]
        ids.append(10000 * n + 2100)
    return ids + [16000, 1101, 41101, 0, -12100]


def batch_factor(f):
    if f == 1.0:
        return b"\x00"
    if 0 <= f < 4 and (f * 8).is_integer():
        return bytes([96 + int(f * 8)])
    return b"\xff" + real(f)  # FuzzInput::single of a raw double


def batch_settings(observer, illuminants, ids, cmc=(1.0, 1.0), e94=(1.0,) * 3, e00=(1.0,) * 3):
    table = batch_ids()
    out = bytes([1 if observer == 10 else 0, len(illuminants) - 1])
    out += bytes(i - 1 for i in illuminants)
    out += b"".join(batch_factor(f) for f in (*cmc, *e94, *e00))
    out += bytes([len(ids) - 1])
    for i in ids:
        out += bytes([table.index(i)]) if i in table else b"\xff" + integer(i)
    return out


def smooth(level, peak, centre, width):
    return b"\x02" + real(level) + real(peak) + bytes([centre, width - 1])


def each(vs):
    return b"\x01" + b"".join(real(v) for v in vs)


def nudged(changes):
    """The previous specimen with (index, ulps) nudges."""
    out = b"\x04" + bytes([len(changes)])
    for at, ulps in changes:
        out += bytes([at, ulps + 4, 0])
    return out


def batch_block(tristimulus, standards):
    """standards: a list of (standard, [samples]) specimens, each with the same sample count."""
    out = bytes([1 if tristimulus else 0, len(standards) - 1, len(standards[0][1]) - 1])
    for standard, samples in standards:
        out += standard + b"".join(samples)
    return out


def batch_seeds():
    demo = [11101, -16000, -16003, -16001, -26000, -36000, -16002]
    yield "demo_spectra", batch_settings(10, [4, 1, 10], demo) + batch_block(False, [
        (smooth(20, 55, 20, 9), [smooth(21, 54, 20, 9), nudged([(20, 3)]), smooth(5, 80, 30, 4)])])
    every_difference = [i for i in batch_ids() if -20000 < i < -16000]
    yield "differences_odd_factors", batch_settings(
        2, [3], every_difference[:24], cmc=(-1.0, 0.375), e94=(0.0, 2.5, 1e-30),
        e00=(float("nan"), 1.0, 3.0e38)) + batch_block(False, [
            (smooth(40, -30, 5, 3), [smooth(40, -29, 5, 3), nudged([(5, -1), (6, 2)])])])
    yield "tristimulus_equal", batch_settings(2, [4, 1], [11001, -11002, -16000, -16003, -16004,
                                                         -16008, -11651, 12100]) + batch_block(
        True, [(each([95.047, 100.0, 108.883]), [nudged([]), nudged([(1, 1)])])])
    marker = 3.4028234663852886e38
    yield "spectra_not_values", batch_settings(10, [4, 2, 16], demo + [31603, -26007]) + batch_block(
        False, [(smooth(30, 10, 10, 8), [each([marker] + [30.0] * 42),
                                         each([30.0] * 20 + [float("nan")] + [30.0] * 22),
                                         each([1e300] * 43), each([-5.0] * 43)])])
    yield "engine_item", batch_settings(10, [4], [11101, 450, -16000]) + batch_block(
        False, [(smooth(20, 55, 20, 9), [smooth(21, 54, 20, 9)])])
    flt_min = 1.1754943508222875e-38
    yield "finding-tristimulus-flt-min", batch_settings(2, [1], [11001, 11003]) + batch_block(
        True, [(each([flt_min, 20.0, flt_min]), [nudged([])])])
    user = b"\x01\x01" + fill(100.0, 0.5) + b"\x01\x00" + smooth(0.0, 100.0, 40, 16) + b"\x00"
    yield "user_illuminants", batch_settings(10, [17, 4, 18], [11101, -16000, -16003, 22100]) + \
        batch_block(False, [(smooth(20, 55, 20, 9), [smooth(21, 54, 20, 9)])]) + user
    white = b"\x05" + real(0.5)
    hues = [11103, -11103, -16001, -16151, -16153, -16003, -16253, -16007, -11653]
    yield "tristimulus_near_grey", batch_settings(10, [4, 1], hues) + batch_block(
        True, [(white, [nudged([(1, 1)]), nudged([(2, -2)]), nudged([(0, 3), (2, 3)])])])
    yield "metamerism_two_standards", batch_settings(10, [4, 1, 10], [22100, 32100, -26000]) + \
        batch_block(False, [(smooth(20, 55, 20, 9), [smooth(20, 50, 22, 7)]),
                            (smooth(50, -40, 35, 5), [nudged([(35, 4)])])])


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    for harness, seeds in (("facade_fuzzer", facade_seeds()),
                           ("user_illuminant_fuzzer", illuminant_seeds()),
                           ("customisation_fuzzer", customisation_seeds()),
                           ("cli_files_fuzzer", cli_file_seeds()),
                           ("cli_arguments_fuzzer", cli_argument_seeds()),
                           ("routine_fuzzer", routine_seeds()),
                           ("batch_fuzzer", batch_seeds())):
        folder = os.path.join(root, harness)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
