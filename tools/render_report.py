#!/usr/bin/python3
"""Renders an HTML or SVG report of the tintrate tool in headless Chromium.

    tools/render_report.py REPORT.html OUT.png [--width 1100] [--height 0] [--scale 1]
    tools/render_report.py REPORT.html OUT.pdf

writes a PNG screenshot of the whole page (or of the first HEIGHT pixels), or the page printed
to PDF on A4 as the print stylesheet lays it out. The module also serves the tests: Browser
drives Chromium over the DevTools protocol on a pipe (no network port), records console
messages, exceptions and network requests, evaluates scripts, takes screenshots and prints.
"""

import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile

CHROMIUM_NAMES = ("chromium", "chromium-browser", "google-chrome")


def find_chromium():
    """The Chromium executable: $CHROMIUM, else the first known name on PATH; None if absent."""
    explicit = os.environ.get("CHROMIUM")
    if explicit:
        return explicit if os.access(explicit, os.X_OK) else None
    for name in CHROMIUM_NAMES:
        path = shutil.which(name)
        if path:
            return path
    return None


class BrowserError(RuntimeError):
    pass


class Browser:
    """Headless Chromium with a fresh profile, driven over --remote-debugging-pipe."""

    def __init__(self, executable=None, timeout=60):
        self.executable = executable or find_chromium()
        if not self.executable:
            raise BrowserError("Chromium was not found (install Debian's chromium package, or set "
                               "CHROMIUM to its executable)")
        self.timeout = timeout
        self.profile = tempfile.mkdtemp(prefix="tintrate-chromium-")
        # Chromium reads commands from fd 3 and writes replies to fd 4.
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        arguments = [self.executable, "--headless", "--disable-gpu", "--disable-quic",
                     "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--disable-extensions",
                     "--hide-scrollbars", "--disable-dev-shm-usage", "--remote-debugging-pipe",
                     "--user-data-dir=" + self.profile]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")  # Chromium refuses to run as root otherwise

        # The pipes are created close-on-exec; the child moves its ends out of the way first (one
        # may already be 3 or 4), then dup2 gives it inheritable copies at 3 and 4.
        def wire():
            import fcntl
            reading = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            writing = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        preexec_fn=wire, close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        self.session = None

    # ---- protocol -------------------------------------------------------------------------

    def _read_message(self):
        import select
        while b"\0" not in self._buffer:
            ready, _, _ = select.select([self._from_browser], [], [], self.timeout)
            if not ready:
                raise BrowserError("Chromium did not answer within %d s" % self.timeout)
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise BrowserError("Chromium closed the pipe (exit status %s)" % self.process.poll())
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=True):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read_message()
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise BrowserError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def wait_for(self, method):
        for i, event in enumerate(self.events):
            if event.get("method") == method:
                return self.events.pop(i)
        while True:
            event = self._read_message()
            if event.get("method") == method:
                return event
            self.events.append(event)

    # ---- pages ----------------------------------------------------------------------------

    def open(self, path, width=1100, height=900, scripts=True):
        """Opens a page (a fresh tab) and waits until it has loaded."""
        if self.session:
            self.send("Target.closeTarget", {"targetId": self.target}, session=False)
            self.session = None
        self.events = []
        self.target = self.send("Target.createTarget", {"url": "about:blank"},
                                session=False)["targetId"]
        self.session = self.send("Target.attachToTarget",
                                 {"targetId": self.target, "flatten": True},
                                 session=False)["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.send(domain + ".enable")
        self.resize(width, height)
        if not scripts:
            self.send("Emulation.setScriptExecutionDisabled", {"value": True})
        url = "file://" + os.path.abspath(path)
        self.send("Page.navigate", {"url": url})
        self.wait_for("Page.loadEventFired")
        self.url = url

    def resize(self, width, height):
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def media(self, kind):
        """Lays the page out for 'print' or 'screen'."""
        self.send("Emulation.setEmulatedMedia", {"media": kind})

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise BrowserError("script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def problems(self):
        """Console errors, uncaught exceptions and requests that left the page's own file."""
        found = []
        for event in self.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                found.append("console %s: %s" % (params["type"], [a.get("value") for a in params.get("args", [])]))
            elif method == "Runtime.exceptionThrown":
                found.append("exception: %s" % params.get("exceptionDetails", {}).get("text"))
            elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
                found.append("log: %s" % params["entry"].get("text"))
            elif method == "Network.requestWillBeSent":
                url = params.get("request", {}).get("url", "")
                if url != self.url and not url.startswith("data:"):
                    found.append("request: %s" % url)
        return found

    def screenshot(self, full_page=True, scale=1.0):
        params = {"format": "png", "captureBeyondViewport": full_page}
        width, height = self.evaluate(
            "[document.documentElement.scrollWidth, document.documentElement.scrollHeight]")
        if not full_page:
            width, height = self.evaluate("[window.innerWidth, window.innerHeight]")
        params["clip"] = {"x": 0, "y": 0, "width": width, "height": height, "scale": scale}
        return base64.b64decode(self.send("Page.captureScreenshot", params)["data"])

    def pdf(self):
        """The page printed as its print stylesheet says (A4)."""
        result = self.send("Page.printToPDF", {"preferCSSPageSize": True, "printBackground": True})
        return base64.b64decode(result["data"])

    def close(self):
        try:
            self.send("Browser.close", session=False)
        except (BrowserError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def pdf_page_count(data):
    """Pages of a PDF as Chromium writes it: the /Type /Page objects."""
    import re
    return len(re.findall(rb"/Type\s*/Page(?![a-zA-Z])", data))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("report", help="HTML or SVG file written by tintrate")
    parser.add_argument("output", help="PNG (screenshot) or PDF (print) file to write")
    parser.add_argument("--width", type=int, default=1100, help="viewport width in CSS px")
    parser.add_argument("--height", type=int, default=0,
                        help="screenshot only this many px from the top (0: the whole page)")
    parser.add_argument("--scale", type=float, default=1.0,
                        help="scale of the PNG relative to CSS px (0.5: half size)")
    args = parser.parse_args()
    with Browser() as browser:
        browser.open(args.report, width=args.width, height=args.height or 900)
        if args.output.lower().endswith(".pdf"):
            browser.media("print")
            data = browser.pdf()
        else:
            data = browser.screenshot(full_page=args.height == 0, scale=args.scale)
        for problem in browser.problems():
            print("render_report: " + problem, file=sys.stderr)
    with open(args.output, "wb") as out:
        out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
