"""The README's Python example runs as printed."""

import os
import re

README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")


def test_readme_example_runs():
    with open(README, encoding="utf-8") as f:
        text = f.read()
    blocks = re.findall(r"```python\n(.*?)```", text, flags=re.S)
    example = [b for b in blocks if b.startswith("import numpy as np, tintrate")]
    assert len(example) == 1, "the README's ten-line example is missing"
    namespace = {}
    exec(compile(example[0], "README.md", "exec"), namespace)
    assert namespace["lab"].shape == (1000, 3)
    assert namespace["qc"]["ΔE00@A"].shape == (1000,)
    assert 0 < namespace["qc"].statistics["ΔE00@A"]["passed"] < 1000
