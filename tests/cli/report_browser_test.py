#!/usr/bin/python3
"""The tool's HTML reports rendered in headless Chromium as a reader would see them.

    report_browser_test.py TINTRATE RENDER_REPORT_PY

Makes the demo's report and a report of 300 samples, opens each and checks: no console error,
exception or network request; the verdict rows and every sample's row in the rendered DOM;
every picture panel present with a non-empty bounding box and no two labels overlapping;
the tables sortable with the script and present without it; no horizontal scrolling of the
page at phone width; under the print stylesheet no table wider than the A4 page and the PDF
of the expected page count. Fails (never skips) when Chromium is missing.
"""

import importlib.util
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = None
RENDER = None

# Viewports: a desktop, a phone, and the A4 text width of the print stylesheet (210 mm less
# 2 × 10 mm margins at 96 px per inch).
DESKTOP = (1100, 900)
PHONE = (390, 800)
A4_TEXT_WIDTH = int(190 / 25.4 * 96)


def load_renderer():
    spec = importlib.util.spec_from_file_location("render_report", RENDER)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def batch_csv(count):
    """A standard and `count` samples: smooth spectra around a tan shade, some clearly off."""
    wavelengths = list(range(400, 710, 10))
    names = ["Std <&> \"A\""] + ["Lot %d" % (i + 1) for i in range(count)]
    columns = []
    for k in range(count + 1):
        scale = 1.0 + (0.0 if k == 0 else 0.02 * math.sin(1.7 * k))
        tilt = 0.0 if k == 0 else 0.8 * math.cos(2.3 * k)
        if k % 17 == 5:
            scale *= 1.07  # a lightness failure
        columns.append([scale * (18 + 24 / (1 + math.exp(-(w - 560) / 25)))
                        + tilt * math.sin(w / 40.0) for w in wavelengths])
    lines = ["nm," + ",".join(n.replace(",", " ") for n in names)]
    for i, w in enumerate(wavelengths):
        lines.append("%d," % w + ",".join("%.3f" % c[i] for c in columns))
    return "\n".join(lines) + "\n"


class Report:
    def __init__(self, name, arguments, samples, conditions, tolerances, pages):
        self.name = name
        self.arguments = arguments
        self.samples = samples
        self.conditions = conditions
        self.tolerances = tolerances
        self.pages = pages


class ReportInBrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tintrate-report-test-")
        with open(os.path.join(cls.folder, "batch300.csv"), "w") as out:
            out.write(batch_csv(300))
        # Page counts of the print layout (A4, the print stylesheet), measured once and kept:
        # a change means tables or pictures now break differently and must be looked at.
        cls.reports = [
            Report("demo.html", ["demo"], 3, 3, 1, 4),
            Report("batch300.html", ["compare", "batch300.csv", "-i", "D65", "-i", "A",
                                     "--tolerance", "dE00=1.0"], 300, 2, 2, 22),
        ]
        for r in cls.reports:
            html = os.path.join(cls.folder, r.name)
            subprocess.run([TOOL] + r.arguments + ["--html", html, "--output", os.devnull],
                           cwd=cls.folder, check=True)
        cls.renderer = load_renderer()
        cls.browser = cls.renderer.Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def open(self, report, size=DESKTOP, scripts=True):
        self.browser.open(os.path.join(self.folder, report.name), *size, scripts=scripts)

    def test_page_loads_with_verdict_rows_sample_rows_and_panels(self):
        for r in self.reports:
            with self.subTest(report=r.name):
                self.open(r)
                self.assertEqual(self.browser.problems(), [])
                dom = self.browser.evaluate("""(() => {
                  const rows = sel => Array.from(document.querySelectorAll(sel));
                  return {
                    verdict: rows('#verdict-table tr.verdict-row').length,
                    verdictText: document.querySelector('p.verdict').textContent,
                    tables: rows('table.results').map(t => Array.from(
                        t.querySelectorAll('tr.sample-row')).map(tr => +tr.dataset.sample)),
                    panels: rows('svg.panel').map(s => {
                      const b = s.getBoundingClientRect();
                      return {id: s.id, width: b.width, height: b.height,
                              title: (s.querySelector('title') || {}).textContent || ''};
                    }),
                  };
                })()""")
                self.assertEqual(dom["verdict"], r.tolerances)
                self.assertRegex(dom["verdictText"], r"(PASS|FAIL): \d+ of %d samples pass" % r.samples)
                # One table per condition and one of the metamerism indices, each with every sample.
                expected_tables = r.conditions + (1 if r.conditions > 1 else 0)
                self.assertEqual(len(dom["tables"]), expected_tables)
                for rows in dom["tables"]:
                    self.assertEqual(rows, list(range(1, r.samples + 1)))
                ids = [p["id"] for p in dom["panels"]]
                for c in range(1, r.conditions + 1):
                    self.assertIn("condition-%d" % c, ids)
                self.assertIn("curves", ids)
                for p in dom["panels"]:
                    self.assertGreater(p["width"], 100, p["id"])
                    self.assertGreater(p["height"], 100, p["id"])
                    self.assertTrue(p["title"], p["id"])

    def test_labels_in_the_pictures_do_not_overlap(self):
        for r in self.reports:
            with self.subTest(report=r.name):
                self.open(r)
                overlaps = self.browser.evaluate("""(() => {
                  const out = [];
                  document.querySelectorAll('svg.panel').forEach(svg => {
                    const boxes = Array.from(svg.querySelectorAll('text.label'))
                        .map(t => [t.textContent, t.getBoundingClientRect()]);
                    for (let i = 0; i < boxes.length; ++i)
                      for (let j = i + 1; j < boxes.length; ++j) {
                        const a = boxes[i][1], b = boxes[j][1];
                        if (a.left < b.right - 0.5 && b.left < a.right - 0.5 &&
                            a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5)
                          out.push(svg.id + ': ' + boxes[i][0] + ' / ' + boxes[j][0]);
                      }
                  });
                  return out;
                })()""")
                self.assertEqual(overlaps, [])

    def test_sorting_works_with_the_script_and_the_tables_without_it(self):
        r = self.reports[1]
        self.open(r)
        order = self.browser.evaluate("""(() => {
          const table = document.querySelector('table.results');
          const heads = Array.from(table.tHead.rows[0].cells);
          const column = heads.findIndex(th => th.textContent.trim().startsWith('\u0394E00'));
          heads[column].querySelector('button').click();
          return Array.from(table.tBodies[1].rows).map(tr => parseFloat(
              tr.cells[column].textContent.replace(/[^0-9.eE+-]/g, '')));
        })()""")
        self.assertEqual(len(order), r.samples)
        self.assertEqual(order, sorted(order))
        self.open(r, scripts=False)
        self.assertEqual(self.browser.problems(), [])
        rows = self.browser.evaluate("document.querySelectorAll('tr.sample-row').length")
        self.assertEqual(rows, r.samples * (r.conditions + 1))

    def test_text_contrast_meets_wcag_aa(self):
        # WCAG 2.1 contrast ratio of every element's own text against its effective background.
        for r in self.reports:
            with self.subTest(report=r.name):
                self.open(r)
                low = self.browser.evaluate("""(() => {
                  const parse = s => (s.match(/[\\d.]+/g) || []).map(Number);
                  const channel = c => { c /= 255;
                    return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4); };
                  const luminance = c => 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) +
                                         0.0722 * channel(c[2]);
                  const background = e => {
                    for (; e; e = e.parentElement) {
                      const c = parse(getComputedStyle(e).backgroundColor);
                      if (c.length === 3 || (c.length === 4 && c[3] > 0)) return c;
                    }
                    return [255, 255, 255];
                  };
                  const out = [];
                  document.querySelectorAll('body *').forEach(e => {
                    if (e.closest('svg')) return;
                    const own = Array.from(e.childNodes).some(
                        n => n.nodeType === 3 && n.textContent.trim());
                    if (!own) return;
                    const a = luminance(parse(getComputedStyle(e).color));
                    const b = luminance(background(e));
                    const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
                    if (ratio < 4.5) out.push(e.tagName + ' "' + e.textContent.slice(0, 30) +
                                              '" ' + ratio.toFixed(2));
                  });
                  return out;
                })()""")
                self.assertEqual(low, [])

    def test_phone_width_scrolls_tables_not_the_page(self):
        for r in self.reports:
            with self.subTest(report=r.name):
                self.open(r, PHONE)
                width = self.browser.evaluate("document.documentElement.scrollWidth")
                self.assertLessEqual(width, PHONE[0])

    def test_print_layout_fits_a4_with_the_expected_pages(self):
        for r in self.reports:
            with self.subTest(report=r.name):
                self.open(r, (A4_TEXT_WIDTH, 1000))
                self.browser.media("print")
                cut = self.browser.evaluate("""Array.from(document.querySelectorAll('table'))
                    .filter(t => t.getBoundingClientRect().right > %d + 0.5)
                    .map(t => t.id || t.caption.textContent)""" % A4_TEXT_WIDTH)
                self.assertEqual(cut, [])
                pages = self.renderer.pdf_page_count(self.browser.pdf())
                self.assertEqual(pages, r.pages)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    TOOL, RENDER = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1])
