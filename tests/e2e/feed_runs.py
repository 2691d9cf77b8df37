#!/usr/bin/python3
"""Real runs of the built program with its feeds turned on.

Runs the program, under a fixed clock (libfaketime) and with a copy of
itself in a fresh folder, over every golden list (tests/cases) with the
three feeds on, and checks that the page, standard output and the exit
status are the golden ones, standard error too less the feeds' own lines;
then over lists of its own (markup characters, quotes, a cell of two lines,
a header row, a windows-1252 list read in a windows-1252 locale, an empty
list). Every feed the runs write is read back by parsers written by others:
xmllint, feedparser and expat for RSS, json.tool for the JSON Feed. Two runs
over a list and then over the list with one status changed show the guids
readers go by; a feed that can't be written fails the run with status 6
while the page goes out; a failed run keeps the last feeds.

Usage: feed_runs.py PROGRAM CASES_FOLDER
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

import feedparser

FEEDS = "\n[Feeds]\nRssFile=out/closures.rss\nJsonFile=out/closures.json\nCrawlFile=out/crawl.txt\n" \
        "FeedTitle=WXYZ closings & delays, *DATE*\nFeedLink=https://wxyz.example/closings?a=1&b=2\n" \
        "CrawlOpening=\"CLOSINGS: \"\nCrawlSeparator=\" * \"\nCrawlEmpty=No closings\n"
FEED_WORDS = ("the RSS feed", "the JSON feed", "the crawl")

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


class Folder:
    """A fresh folder with a copy of the program, run under a fixed clock."""

    def __init__(self, root, name, program, faketime):
        self.dir = os.path.join(root, name)
        os.makedirs(os.path.join(self.dir, "out"))
        self.program = os.path.join(self.dir, "closure-report")
        shutil.copy2(program, self.program)
        self.faketime = faketime

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run(self, list_name="list.csv", page="page.html", locale="C", locpath=None):
        env = {"PATH": "/usr/bin:/bin", "TZ": "UTC0", "LC_ALL": locale, "LD_PRELOAD": self.faketime,
               "FAKETIME_FMT": "%s", "FAKETIME": "1709629622", "NO_FAKE_STAT": "1",
               # The sanitizer build must tolerate the preloaded clock library.
               "ASAN_OPTIONS": "verify_asan_link_order=0"}
        if locpath:
            env["LOCPATH"] = locpath
        done = subprocess.Popen([self.program, self.path(list_name), self.path(page)], cwd=self.dir, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = done.communicate()
        # libfaketime leaves its shared memory behind, named by the process.
        for leftover in ("/dev/shm/faketime_shm_%d" % done.pid, "/dev/shm/sem.faketime_sem_%d" % done.pid):
            if os.path.exists(leftover):
                os.remove(leftover)
        return done.returncode, out, err


def read_feeds(folder, name):
    """The three feeds as consumers read them: (titles, guids, json items, crawl bytes)."""
    rss, js = folder.path("out/closures.rss"), folder.path("out/closures.json")
    lint = subprocess.run(["xmllint", "--noout", rss], capture_output=True, text=True)
    check(lint.returncode == 0 and lint.stderr == "", f"{name}: xmllint: {lint.stderr}")
    feed = feedparser.parse(rss)
    check(feed.bozo == 0, f"{name}: feedparser bozo: {feed.get('bozo_exception')}")
    check(feed.version == "rss20", f"{name}: version {feed.version}")
    check(feed.feed.get("title") == "WXYZ closings & delays, March 05, 2024", f"{name}: title {feed.feed.get('title')}")
    check(feed.feed.get("link") == "https://wxyz.example/closings?a=1&b=2", f"{name}: link")
    check(tuple(feed.feed.updated_parsed)[:6] == (2024, 3, 5, 9, 7, 2), f"{name}: lastBuildDate")
    items = ElementTree.parse(rss).getroot().find("channel").findall("item")
    titles = [item.findtext("title") for item in items]
    guids = [item.findtext("guid") for item in items]
    check([e.id for e in feed.entries] == guids, f"{name}: feedparser and expat read other guids")
    tool = subprocess.run([sys.executable, "-m", "json.tool", js], capture_output=True)
    check(tool.returncode == 0, f"{name}: json.tool: {tool.stderr}")
    doc = json.loads(folder.read("out/closures.json").decode("utf-8"))
    check(doc.get("version") == "https://jsonfeed.org/version/1.1", f"{name}: JSON version")
    json_items = doc.get("items", [])
    check([i.get("id") for i in json_items] == guids, f"{name}: JSON ids are not the RSS guids")
    # XML 1.0 can't carry most control characters; the RSS feed has U+FFFD there.
    as_xml = ["".join(c if c in "\t\n\r" or ord(c) >= 0x20 else "\ufffd" for c in i.get("title", "")) for i in json_items]
    check(as_xml == titles, f"{name}: JSON titles are not the RSS titles")
    return titles, guids, json_items, folder.read("out/crawl.txt")


def golden_cases(root, program, faketime, cases):
    for case in sorted(glob.glob(os.path.join(cases, "*", ""))):
        name = os.path.basename(os.path.dirname(case))
        if os.path.exists(os.path.join(case, "args")) or not os.path.exists(os.path.join(case, "list.csv")):
            continue
        folder = Folder(root, "case-" + name, program, faketime)
        with open(os.path.join(case, "list.csv"), "rb") as f:
            folder.write("list.csv", f.read())
        # As the golden runs have it: an export made a while ago.
        os.utime(folder.path("list.csv"), (time.time() - 3600, time.time() - 3600))
        settings = b""
        if os.path.exists(os.path.join(case, "settings.ini")):
            with open(os.path.join(case, "settings.ini"), "rb") as f:
                settings = f.read()
        folder.write("closure-report.ini", settings + FEEDS.encode())
        status, out, err = folder.run()
        expect = lambda file: open(os.path.join(case, file), "rb").read()  # noqa: E731
        check(str(status).encode() + b"\n" == expect("status"), f"{name}: status {status}")
        if os.path.exists(os.path.join(case, "page.html")):
            check(folder.read("page.html") == expect("page.html"), f"{name}: the page differs from the golden one")
        check(out.replace(folder.dir.encode() + b"/", b"{dir}/") == expect("stdout"), f"{name}: stdout {out!r}")
        own = b"".join(line for line in err.splitlines(True)
                       if not any(w.encode() in line for w in FEED_WORDS))
        own = own.replace(folder.dir.encode() + b"/", b"{dir}/").replace(b"closure-report:", b"{name}:")
        check(own == expect("stderr"), f"{name}: stderr {err!r}")
        if status == 0:
            titles, _, json_items, crawl = read_feeds(folder, name)
            page = folder.read("page.html").decode("ascii", "replace")
            for item in json_items:
                ours = item["_closure_report"]
                check(ours["organisation"].isascii() is False or ours["organisation"] in page,
                      f"{name}: {ours['organisation']!r} is not on the page")
            check(crawl.startswith(b"CLOSINGS: ") or (not titles and crawl == b"No closings"), f"{name}: crawl")


def own_lists(root, program, faketime):
    # Markup characters, quotes, a cell of two lines, a header row.
    folder = Folder(root, "tricky", program, faketime)
    folder.write("closure-report.ini", FEEDS.encode())
    folder.write("list.csv", 'Category,Organisation,Status\r\n'
                 '"Schools & Colleges","A & B <Tutoring>","""Closed"" ]]> today"\r\n'
                 '"<b>Bold</b>","<script>alert(1)</script>","Kid\'s day off"\r\n'
                 '"Schools","Oak Hill","Closed\r\nreopens at noon"\r\n'
                 '"Caf\u00e9s","Caf\u00e9 \u201cZed\u201d","Closed \u20ac 5 fee"\r\n'.encode("utf-8"))
    status, _, err = folder.run(locale="C.UTF-8")
    check(status == 0, f"tricky: status {status}: {err!r}")
    titles, guids, items, crawl = read_feeds(folder, "tricky")
    expected = ['A & B <Tutoring>: "Closed" ]]> today', "<script>alert(1)</script>: Kid's day off",
                "Oak Hill: Closed\nreopens at noon", "Caf\u00e9 \u201cZed\u201d: Closed \u20ac 5 fee"]
    check(titles == expected, f"tricky: titles {titles!r}")
    check([i.get("tags") for i in items] == [["Schools & Colleges"], ["<b>Bold</b>"], ["Schools"], ["Caf\u00e9s"]],
          f"tricky: tags {[i.get('tags') for i in items]!r}")
    check(crawl.decode("utf-8") == "CLOSINGS: " + " * ".join(t.replace("\n", " ") for t in expected),
          f"tricky: crawl {crawl!r}")
    check(b"Oak Hill is Closed\r\nreopens at noon" in folder.read("page.html"), "tricky: the page's cell")

    # A list a Windows exporter wrote in windows-1252, read in a windows-1252
    # locale; and the same list read under UTF-8, where its bytes are no
    # characters: said once per feed, written as U+FFFD.
    locpath = os.path.join(root, "locale")
    os.makedirs(locpath)
    built = subprocess.run(["localedef", "-c", "-i", "en_US", "-f", "CP1252", os.path.join(locpath, "en_US.CP1252")],
                           capture_output=True)
    cp1252_list = '"Caf\u00e9s","Caf\u00e9 \u201cZed\u201d","Closed \u2013 \u20ac5"\r\n'.encode("cp1252")
    if os.path.isdir(os.path.join(locpath, "en_US.CP1252")):
        folder = Folder(root, "cp1252", program, faketime)
        folder.write("closure-report.ini", FEEDS.encode())
        folder.write("list.csv", cp1252_list)
        status, _, err = folder.run(locale="en_US.CP1252", locpath=locpath)
        check(status == 0 and err == b"", f"cp1252: status {status}: {err!r}")
        titles, _, items, crawl = read_feeds(folder, "cp1252")
        check(titles == ["Caf\u00e9 \u201cZed\u201d: Closed \u2013 \u20ac5"], f"cp1252: titles {titles!r}")
        check(items[0]["_closure_report"]["category"] == "Caf\u00e9s", "cp1252: category")
        check(crawl == "CLOSINGS: Caf\u00e9 \u201cZed\u201d: Closed \u2013 \u20ac5".encode("utf-8"), f"cp1252: {crawl!r}")
    else:
        check(False, f"localedef could not build en_US.CP1252: {built.stderr!r}")
    folder = Folder(root, "cp1252-under-utf8", program, faketime)
    folder.write("closure-report.ini", FEEDS.encode())
    folder.write("list.csv", cp1252_list)
    status, _, err = folder.run(locale="C.UTF-8")
    check(status == 0, f"cp1252 under UTF-8: status {status}")
    titles, _, _, _ = read_feeds(folder, "cp1252 under UTF-8")
    check(titles == ["Caf\ufffd \ufffdZed\ufffd: Closed \ufffd \ufffd5"], f"cp1252 under UTF-8: {titles!r}")
    said = [line for line in err.decode("utf-8", "replace").splitlines() if "no equivalent" in line]
    check(len(said) == 3 and all("the first on line 1 of the closure list" in line for line in said),
          f"cp1252 under UTF-8: {said!r}")

    # An empty list: valid feeds with no items.
    folder = Folder(root, "empty", program, faketime)
    folder.write("closure-report.ini", FEEDS.encode())
    folder.write("list.csv", b"")
    os.utime(folder.path("list.csv"), (time.time() - 3600, time.time() - 3600))
    status, _, err = folder.run()
    check(status == 0, f"empty: status {status}: {err!r}")
    titles, _, items, crawl = read_feeds(folder, "empty")
    check(titles == [] and items == [] and crawl == b"No closings", f"empty: {titles!r} {crawl!r}")


def guids_and_failures(root, program, faketime):
    folder = Folder(root, "guids", program, faketime)
    folder.write("closure-report.ini", FEEDS.encode())
    first = b'"Schools","Oak Hill","Closed"\n"Schools","Elm","Closed"\n"Schools","Oak Hill","Closed"\n'
    folder.write("list.csv", first)
    folder.run()
    _, run1, _, _ = read_feeds(folder, "guids 1")
    folder.run()
    _, run2, _, _ = read_feeds(folder, "guids 2")
    folder.write("list.csv", first.replace(b'"Elm","Closed"', b'"Elm","Two hours late"'))
    folder.run()
    _, run3, _, _ = read_feeds(folder, "guids 3")
    check(len(set(run1)) == 3, f"a closure listed twice gets two guids: {run1}")
    check(run1 == run2, "an unchanged list keeps its guids from run to run")
    check(run3[0] == run1[0] and run3[2] == run1[2] and run3[1] != run1[1],
          f"a changed status gets a new guid, the others keep theirs: {run1} {run3}")

    # A run whose list can't be read keeps the last feeds with the page.
    before = [folder.read(f) for f in ("page.html", "out/closures.rss", "out/closures.json", "out/crawl.txt")]
    os.remove(folder.path("list.csv"))
    os.mkdir(folder.path("list.csv"))
    status, _, _ = folder.run()
    after = [folder.read(f) for f in ("page.html", "out/closures.rss", "out/closures.json", "out/crawl.txt")]
    check(status == 5 and before == after, f"a failed run keeps the page and the feeds: status {status}")

    # A feed that can't be written: the page and the other feeds go out, the
    # run ends with status 6 and says why.
    folder = Folder(root, "feed-fails", program, faketime)
    folder.write("closure-report.ini", FEEDS.replace("out/closures.rss", "missing/closures.rss").encode())
    folder.write("list.csv", first)
    status, out, err = folder.run()
    check(status == 6, f"feed fails: status {status}")
    check(b"Oak Hill is Closed" in folder.read("page.html"), "feed fails: the page is not written")
    check(os.path.exists(folder.path("out/closures.json")) and os.path.exists(folder.path("out/crawl.txt")),
          "feed fails: the other feeds are not written")
    check(b"can't open the RSS feed " + folder.path("missing/closures.rss").encode() in err and
          b"the last one is kept" in err, f"feed fails: stderr {err!r}")
    check(b"Completed successfully." not in out, f"feed fails: stdout {out!r}")
    check(not os.listdir(folder.path("out")) or sorted(os.listdir(folder.path("out"))) == ["closures.json", "crawl.txt"],
          f"feed fails: left behind {os.listdir(folder.path('out'))}")


def main():
    program, cases = sys.argv[1], sys.argv[2]
    faketime = next(iter(glob.glob("/usr/lib/*/faketime/libfaketime.so.1")), None)
    if faketime is None:
        print("libfaketime is missing (Debian package faketime)")
        return 1
    with tempfile.TemporaryDirectory() as root:
        golden_cases(root, program, faketime, cases)
        own_lists(root, program, faketime)
        guids_and_failures(root, program, faketime)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
