"""Importing and using the package leaves the interpreter's locale as it was, even where the
library reads a customisation file (which, for the facade, sets the user's locale)."""

import os
import subprocess
import sys
import textwrap

CHILD = textwrap.dedent("""
    import locale, sys
    import numpy as np

    def state():
        return (locale.setlocale(locale.LC_ALL), locale.localeconv(), f"{1234.5}",
                "%.3f" % 1.25, "{:n}".format(1.5), np.array2string(np.array([1.5])),
                float("2.5"))

    before = state()
    import tintrate
    spectra = np.full((5000, 43), 40.0)
    lab = tintrate.sd_to_Lab(spectra)
    tintrate.delta_E(lab, lab[::-1], method="CMC")
    tintrate.Lab_to_munsell(lab)
    tintrate.whiteness(tintrate.sd_to_XYZ(spectra))
    tintrate.items()
    tintrate.compare(spectra[0], spectra, items=["ΔE00", "L*"], folder=sys.argv[1])
    after = state()
    assert before == after, (before, after)
    print("unchanged", before[1]["decimal_point"])
""")


def make_locale(folder):
    """A German locale (decimal comma) built into `folder`, else the C.UTF-8 locale."""
    target = os.path.join(folder, "de_DE.UTF-8")
    made = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", target],
                          capture_output=True)
    if made.returncode in (0, 1) and os.path.isdir(target):
        return {"LOCPATH": folder, "LC_ALL": "de_DE.UTF-8"}, ","
    return {"LC_ALL": "C.UTF-8"}, "."


def test_locale_and_number_formatting_are_unchanged(tmp_path):
    with open(tmp_path / "Kestrin.ctm", "w") as f:
        f.write("#ORVALLE_KL = 1.0\n")
    variables, decimal_point = make_locale(str(tmp_path))
    env = dict(os.environ, **variables)
    # The environment's locale is real: a program that asks for it gets its decimal point.
    probe = subprocess.run([sys.executable, "-c", "import locale; "
                            "locale.setlocale(locale.LC_ALL, ''); "
                            "print(locale.localeconv()['decimal_point'])"],
                           env=env, capture_output=True, text=True, check=True)
    assert probe.stdout.strip() == decimal_point
    child = subprocess.run([sys.executable, "-c", CHILD, str(tmp_path)], env=env,
                           capture_output=True, text=True)
    assert child.returncode == 0, child.stderr
    assert child.stdout.split() == ["unchanged", "."]
