#!/usr/bin/env python3
"""Opens a generated HTML reference in headless Chromium and checks that it holds together.

Starting from the index, every page reachable through internal links is loaded and rendered
by the browser. A page fails when it does not finish loading, when a file it loads (style,
script, image, embedded object such as a chart) is missing, when a script throws, or when it
renders no text. Every internal link must name an existing file and, where it has one, an
anchor that the rendered target page holds. Links that leave the reference are counted, never
followed: the check runs offline. A screenshot of the index is kept where --screenshot says.

The browser is Debian's chromium (or --browser / $CHROMIUM), driven through the DevTools
protocol over a pipe, with a fresh profile and no background traffic.

    browser_check.py HTML_DIR [--screenshot FILE]
    browser_check.py --self-test      (a small site with known faults: each must be found)
"""
import argparse
import base64
import fcntl
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

PAGE_TIMEOUT = 30.0

# What a rendered page tells about itself: its links, the files it loads, its anchors.
PAGE_FACTS = r"""JSON.stringify({
  text: document.body ? document.body.innerText.trim().length : 0,
  links: Array.from(document.querySelectorAll('a[href]'), a => a.href),
  loads: Array.from(document.querySelectorAll(
                      'img[src], script[src], link[rel=stylesheet], object[data]'),
                    e => e.src || e.href || e.data),
  anchors: Array.from(document.querySelectorAll('[id], a[name]'), e => e.id || e.name)
})"""


def find_browser(explicit):
    for name in (explicit, os.environ.get("CHROMIUM"), "chromium", "chromium-browser"):
        if name and shutil.which(name):
            return shutil.which(name)
    sys.exit("browser_check: no chromium found (install Debian's chromium, or pass --browser)")


class Browser:
    """One headless Chromium, spoken to through the DevTools protocol on fds 3 and 4."""

    def __init__(self, executable, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def give_pipes():
            # Out of the way of 3 and 4 first, so that neither dup2 closes the other pipe.
            high_r = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            high_w = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(high_r, 3)
            os.dup2(high_w, 4)

        args = [executable, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + profile, "--remote-debugging-pipe",
                "--window-size=1200,900", "about:blank"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to start as root without it
        self.log = open(os.path.join(profile, "browser.log"), "wb")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=self.log, close_fds=False,
                                        preexec_fn=give_pipes)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Network", "Runtime"):
            self.call(domain + ".enable", session=True)

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.monotonic() > deadline:
                raise TimeoutError("the browser did not answer in time")
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=False, timeout=PAGE_TIMEOUT):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def wait_event(self, method, timeout=PAGE_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    del self.events[i]
                    return event
            self.events.append(self._read_message(deadline))

    def take_events(self):
        events, self.events = self.events, []
        return events

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        self.log.close()


def local_path(url):
    parsed = urllib.parse.urlparse(url)
    if parsed.scheme != "file":
        return None, None
    return os.path.realpath(urllib.parse.unquote(parsed.path)), urllib.parse.unquote(
        parsed.fragment)


def check(html_dir, browser_path, screenshot=None):
    """Returns the list of faults found; prints a summary."""
    root = os.path.realpath(html_dir)
    index = os.path.join(root, "index.html")
    if not os.path.isfile(index):
        return ["no index.html in " + root]
    faults = []
    anchors = {}  # page path -> set of anchor names
    wanted = []  # (from page, target path, fragment)
    outside = 0
    queue, seen = [index], {index}
    profile = tempfile.mkdtemp(prefix="browser-check-")
    browser = Browser(browser_path, profile)
    try:
        while queue:
            page = queue.pop(0)
            name = os.path.relpath(page, root)
            browser.take_events()
            browser.call("Page.navigate", {"url": "file://" + urllib.parse.quote(page)},
                         session=True)
            try:
                browser.wait_event("Page.loadEventFired")
            except TimeoutError:
                faults.append("%s: did not finish loading" % name)
                continue
            for event in browser.take_events():
                if event.get("method") == "Network.loadingFailed":
                    faults.append("%s: a load failed: %s" % (name, event["params"].get(
                        "errorText")))
                elif event.get("method") == "Runtime.exceptionThrown":
                    details = event["params"]["exceptionDetails"]
                    faults.append("%s: a script threw: %s" % (
                        name, details.get("exception", {}).get("description", details["text"])))
            facts = json.loads(browser.call("Runtime.evaluate",
                                            {"expression": PAGE_FACTS, "returnByValue": True},
                                            session=True)["result"]["value"])
            if facts["text"] == 0:
                faults.append("%s: renders no text" % name)
            anchors[page] = set(facts["anchors"])
            for url in facts["loads"]:
                path, _ = local_path(url)
                if path is not None and not os.path.isfile(path):
                    faults.append("%s: loads a missing file %s" % (name, url))
            for url in facts["links"]:
                if url.startswith("javascript:"):
                    continue
                path, fragment = local_path(url)
                if path is None or not path.startswith(root + os.sep):
                    outside += 1
                    continue
                wanted.append((name, path, fragment))
                if path.endswith(".html") and os.path.isfile(path) and path not in seen:
                    seen.add(path)
                    queue.append(path)
            if screenshot and page == index:
                shot = browser.call("Page.captureScreenshot", {"format": "png"}, session=True)
                os.makedirs(os.path.dirname(os.path.abspath(screenshot)), exist_ok=True)
                with open(screenshot, "wb") as out:
                    out.write(base64.b64decode(shot["data"]))
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)

    for source, path, fragment in wanted:
        target = os.path.relpath(path, root)
        if not os.path.exists(path):
            faults.append("%s: links to a missing page %s" % (source, target))
        elif fragment and path in anchors and fragment not in anchors[path]:
            faults.append("%s: links to a missing anchor %s#%s" % (source, target, fragment))
    print("browser check: %d pages rendered, %d internal links checked, %d leaving the "
          "reference, %d faults" % (len(anchors), len(wanted), outside, len(faults)))
    return faults


def self_test(browser_path):
    """A site with one fault of each kind; the check must find exactly these."""
    site = tempfile.mkdtemp(prefix="browser-check-site-")
    pages = {
        "index.html": '<p>Index</p><a href="good.html#here">good</a> <a href="gone.html">gone'
                      '</a> <a href="good.html#nowhere">bad anchor</a> <a href="https://example'
                      '.invalid/">away</a> <a href="javascript:void(0)">js</a> <a href="chart'
                      '.html">chart</a>',
        "good.html": '<p id="here">Good</p><img src="missing.png"><script>undefinedCall()'
                     '</script>',
        "chart.html": '<p>Chart</p><object type="image/svg+xml" data="missing.svg"></object>',
    }
    for name, body in pages.items():
        with open(os.path.join(site, name), "w") as out:
            out.write("<!DOCTYPE html><html><body>%s</body></html>" % body)
    try:
        faults = check(site, browser_path)
    finally:
        shutil.rmtree(site)
    expected = ["good.html: a load failed", "good.html: a script threw",
                "good.html: loads a missing file", "index.html: links to a missing page gone.html",
                "index.html: links to a missing anchor good.html#nowhere",
                "chart.html: a load failed", "chart.html: loads a missing file"]
    missing = [e for e in expected if not any(f.startswith(e) for f in faults)]
    extra = [f for f in faults if not any(f.startswith(e) for e in expected)]
    for line in missing:
        print("self-test: not found: " + line)
    for line in extra:
        print("self-test: unexpected: " + line)
    return not missing and not extra


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("html_dir", nargs="?")
    parser.add_argument("--screenshot")
    parser.add_argument("--browser")
    parser.add_argument("--self-test", action="store_true")
    options = parser.parse_args()
    browser = find_browser(options.browser)
    if options.self_test:
        return 0 if self_test(browser) else 1
    if not options.html_dir:
        parser.error("the reference's HTML directory is needed")
    faults = check(options.html_dir, browser, options.screenshot)
    for fault in faults:
        print("FAULT " + fault)
    if options.screenshot and os.path.isfile(options.screenshot):
        print("screenshot of the index: " + options.screenshot)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
