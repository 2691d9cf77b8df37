#!/usr/bin/python3
"""The feeds as their consumers read them.

Renders the feeds of a few fixture lists with feed_render (the renderers
themselves, through the system's converter from windows-1252) and reads
them back with parsers written by others: xmllint, feedparser and Python's
expat (ElementTree) for RSS, json.tool for the JSON Feed, whose required fields are checked here. The
expected titles and guids are worked out here on their own: the guid's
definition (FNV-1a 64 over the fields with their lengths, then the
occurrence) is written again in Python, so a change to it fails this check.

Usage: check_feeds.py FEED_RENDER
"""
import json
import os
import random
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import feedparser

CHANNEL_TITLE = 'WXYZ "Storm" Center & <News>'
CHANNEL_LINK = "https://wxyz.example/closings?a=1&b=2"
CHANNEL_DESCRIPTION = "Closures & delays \u2013 as of 4:07"
BUILT = (2024, 3, 5, 9, 7, 2)  # the run's time in UTC; rendered as 04:07:02 -0500

WORKED = [
    (b"Schools", b"Oak Hill School", b"Closed"),
    (b"Schools", b"Elm Street Academy", b"2 hours late"),
    (b"Churches", b"St. Ann's", b"Evening services cancelled"),
    (b"Businesses", b"Corner Deli", b"Closed"),
]
FIXTURES = {
    "worked": WORKED,
    "changed": [WORKED[0], (b"Schools", b"Elm Street Academy", b"Closed"), WORKED[2], WORKED[3]],
    "empty": [],
    "twice": [WORKED[0], WORKED[0], WORKED[1]],
    "tricky": [
        (b"Schools & Colleges", b"A & B <Tutoring>", b'"Closed" ]]> today'),
        (b"<b>Bold</b>", b"<script>alert(1)</script>", b"Kid's day off"),
        (b"Schools", b"Oak Hill", b"Closed\nreopens at noon"),
        (b"Caf\xe9s", b"Caf\xe9 \x93Zed\x94", b"Closed \x80 5 fee"),
        (b"Odd", b"Bell\x07 and tab\t", b"*DATE* at *TIME*"),
        (b"Odd", b"Lacking \x81 byte", b"Closed"),
        (b"", b"No category", b"Open"),
    ],
}
# Fields of any bytes at all, from a fixed seed: every byte value, a
# windows-1252 letter, a markup character or a line break wherever it falls.
_random = random.Random(37)
FIXTURES["random"] = [
    tuple(bytes(_random.randrange(256) for _ in range(_random.randrange(12))) for _ in range(3)) for _ in range(300)
]


def fnv1a64(data, h=0xCBF29CE484222325):
    for byte in data:
        h ^= byte
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def guids(rows):
    seen = {}
    out = []
    for row in rows:
        h = 0xCBF29CE484222325
        for field in row:
            h = fnv1a64(len(field).to_bytes(8, "little") + field, h)
        n = seen.get(row, 0)
        seen[row] = n + 1
        out.append("%016x" % fnv1a64(n.to_bytes(8, "little"), h))
    return out


def text(field):
    return field.decode("cp1252", errors="replace")


def xml_text(field):
    # What XML 1.0 can carry: the controls it forbids come back as U+FFFD.
    return "".join(c if c in "\t\n\r" or ord(c) >= 0x20 else "\ufffd" for c in text(field))


def crawl_text(field):
    return "".join(" " if ord(c) < 0x20 else c for c in text(field))


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def main():
    render = sys.argv[1]
    seen_guids = {}
    with tempfile.TemporaryDirectory() as folder:
        for name, rows in FIXTURES.items():
            fixture = os.path.join(folder, name + ".list")
            with open(fixture, "w") as f:
                for row in rows:
                    f.write(" ".join(field.hex() or "-" for field in row) + "\n")
            prefix = os.path.join(folder, name)
            done = subprocess.run([render, fixture, prefix], capture_output=True, text=True)
            check(done.returncode == 0, f"{name}: feed_render failed: {done.stderr}")
            if done.returncode != 0:
                continue
            expected_guids = guids(rows)
            seen_guids[name] = expected_guids
            lacking = sum(text(f).count("\ufffd") for row in rows for f in row)
            check(done.stdout.split()[0] == str(lacking), f"{name}: lacking {done.stdout!r}, expected {lacking}")

            # RSS: well-formed for libxml2, and read back whole by feedparser.
            lint = subprocess.run(["xmllint", "--noout", prefix + ".rss"], capture_output=True, text=True)
            check(lint.returncode == 0 and lint.stderr == "", f"{name}: xmllint: {lint.stderr}")
            feed = feedparser.parse(prefix + ".rss")
            check(feed.bozo == 0, f"{name}: feedparser bozo: {feed.get('bozo_exception')}")
            check(feed.version == "rss20", f"{name}: version {feed.version}")
            check(feed.feed.title == CHANNEL_TITLE, f"{name}: channel title {feed.feed.title!r}")
            check(feed.feed.link == CHANNEL_LINK, f"{name}: channel link {feed.feed.get('link')!r}")
            check(feed.feed.subtitle == CHANNEL_DESCRIPTION, f"{name}: description {feed.feed.get('subtitle')!r}")
            check(tuple(feed.feed.updated_parsed)[:6] == BUILT, f"{name}: lastBuildDate {feed.feed.get('updated')}")
            check(feed.feed.get("ttl") == "10", f"{name}: ttl {feed.feed.get('ttl')!r}")
            check(len(feed.entries) == len(rows), f"{name}: {len(feed.entries)} items for {len(rows)} closures")
            for entry, row, guid in zip(feed.entries, rows, expected_guids):
                check(entry.id == guid, f"{name}: RSS guid {entry.id}, expected {guid}")
                check(entry.guidislink is False, f"{name}: guid taken as a link")
                if name == "random":
                    continue  # feedparser trims titles and repairs text that looks doubly encoded
                title = xml_text(row[1]) + ": " + xml_text(row[2])
                check(entry.title == title, f"{name}: RSS title {entry.title!r}, expected {title!r}")
                terms = [t.term for t in entry.get("tags", [])]
                check(terms == ([xml_text(row[0])] if row[0] else []), f"{name}: categories {terms}")
            # Every character exactly as expat reads it.
            channel = ElementTree.parse(prefix + ".rss").getroot().find("channel")
            items = channel.findall("item")
            check(len(items) == len(rows), f"{name}: expat reads {len(items)} items")
            for item, row, guid in zip(items, rows, expected_guids):
                title = xml_text(row[1]) + ": " + xml_text(row[2])
                check(item.findtext("title") == title, f"{name}: title {item.findtext('title')!r}, expected {title!r}")
                check(item.findtext("category") == (xml_text(row[0]) if row[0] else None), f"{name}: category")
                check(item.find("guid").get("isPermaLink") == "false", f"{name}: isPermaLink")

            # JSON Feed: valid JSON for json.tool, its required fields there.
            tool = subprocess.run([sys.executable, "-m", "json.tool", prefix + ".json"], capture_output=True)
            check(tool.returncode == 0, f"{name}: json.tool: {tool.stderr}")
            with open(prefix + ".json", "rb") as f:
                doc = json.loads(f.read().decode("utf-8"))
            check(doc.get("version") == "https://jsonfeed.org/version/1.1", f"{name}: JSON version")
            check(doc.get("title") == CHANNEL_TITLE, f"{name}: JSON title {doc.get('title')!r}")
            check(doc.get("home_page_url") == CHANNEL_LINK, f"{name}: home_page_url")
            check(doc.get("description") == CHANNEL_DESCRIPTION, f"{name}: JSON description")
            check(doc.get("_closure_report", {}).get("updated") == "2024-03-05T04:07:02-05:00", f"{name}: updated")
            items = doc.get("items")
            check(isinstance(items, list) and len(items) == len(rows), f"{name}: JSON items {items!r}")
            for item, row, guid in zip(items or [], rows, expected_guids):
                title = text(row[1]) + ": " + text(row[2])
                check(isinstance(item.get("id"), str) and item["id"] == guid, f"{name}: JSON id {item.get('id')}")
                check(item.get("content_text") == title and item.get("title") == title, f"{name}: JSON {item!r}")
                check(item.get("tags", []) == ([text(row[0])] if row[0] else []), f"{name}: tags {item.get('tags')}")
                ours = item.get("_closure_report", {})
                fields = [ours.get("category"), ours.get("organisation"), ours.get("status")]
                check(fields == [text(f) for f in row], f"{name}: JSON fields {fields!r}")

            # The crawl: one UTF-8 text.
            with open(prefix + ".txt", "rb") as f:
                crawl = f.read().decode("utf-8")
            if rows:
                items = " \u2022 ".join(crawl_text(r[1]) + ": " + crawl_text(r[2]) for r in rows)
                expected = "CLOSINGS: " + items + " \u2014 END"
            else:
                expected = "No closings"
            check(crawl == expected, f"{name}: crawl {crawl!r}, expected {expected!r}")

    # The guids as readers see them from run to run.
    if "worked" in seen_guids and "changed" in seen_guids:
        worked, changed = seen_guids["worked"], seen_guids["changed"]
        check(worked[0] == changed[0] and worked[2:] == changed[2:], "unchanged closures keep their guids")
        check(worked[1] != changed[1], "a changed status gets a new guid")
    if "twice" in seen_guids:
        check(len(set(seen_guids["twice"])) == 3, "a closure listed twice gets two guids")

    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(FIXTURES)} fixture lists, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
