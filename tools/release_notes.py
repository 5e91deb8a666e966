#!/usr/bin/env python3
"""The release notes in three places, said once: CHANGELOG.md is the source; the Debian changelog
(data/changelog) and the AppStream metadata's <releases> (data/org.tessarine.Tessarine.metainfo.xml)
are written from it.

    tools/release_notes.py [SOURCE_DIR]          check that the three agree (exit 1 and the differences if not)
    tools/release_notes.py --write [SOURCE_DIR]  rewrite the two others from CHANGELOG.md

The check also holds the newest release to the project's version (CMakeLists.txt) and the releases to
newest first. Only the standard library: it runs in CTest and in a bare checkout.
"""
import argparse
import datetime
import html
import re
import sys
import textwrap
import xml.etree.ElementTree as ET
from pathlib import Path

APP_ID = "org.tessarine.Tessarine"
DEBIAN_TRAILER = " -- The Tessarine project <tessarine@tessarine.org>  {}"
RELEASE_HEADING = re.compile(r"^## (\d+\.\d+\.\d+) \((\d{4}-\d{2}-\d{2})\)$")


def read_changelog_md(path):
    """[(version, date, [item, ...])], in file order."""
    releases = []
    for line in path.read_text(encoding="utf-8").splitlines():
        heading = RELEASE_HEADING.match(line)
        if heading:
            releases.append((heading.group(1), heading.group(2), []))
        elif line.startswith("## "):
            raise SystemExit(f"{path}: a release heading must read '## X.Y.Z (YYYY-MM-DD)': {line}")
        elif line.startswith("- ") and releases:
            releases[-1][2].append(line[2:].strip())
        elif line.startswith("  ") and releases and releases[-1][2]:
            releases[-1][2][-1] += " " + line.strip()
    return releases


def read_debian(path):
    """[(version, date, [item, ...])] and each version's trailer line, in file order."""
    releases, trailers = [], {}
    for line in path.read_text(encoding="utf-8").splitlines():
        head = re.match(r"^tessarine \(([^)]+)\) ", line)
        if head:
            releases.append([head.group(1), None, []])
        elif line.startswith("  * "):
            releases[-1][2].append(line[4:].strip())
        elif line.startswith("    ") and releases and releases[-1][2]:
            releases[-1][2][-1] += " " + line.strip()
        elif line.startswith(" -- "):
            when = datetime.datetime.strptime(line.split(">  ", 1)[1], "%a, %d %b %Y %H:%M:%S %z")
            releases[-1][1] = when.strftime("%Y-%m-%d")
            trailers[releases[-1][0]] = line
    return [tuple(r) for r in releases], trailers


def read_metainfo(path):
    """[(version, date, [item, ...])] from <releases>, in file order."""
    root = ET.parse(path).getroot()
    releases = []
    for release in root.iter("release"):
        items = [" ".join("".join(li.itertext()).split()) for li in release.iter("li")]
        releases.append((release.get("version"), release.get("date"), items))
    return releases


def project_version(source):
    text = (source / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(\w+ VERSION (\d+\.\d+\.\d+)", text).group(1)


def debian_text(releases, trailers):
    out = []
    for version, date, items in releases:
        out.append(f"tessarine ({version}) unstable; urgency=medium")
        out.append("")
        for item in items:
            out.append(textwrap.fill(item, width=78, initial_indent="  * ", subsequent_indent="    ",
                                     break_on_hyphens=False, break_long_words=False))
        out.append("")
        when = datetime.datetime.strptime(date + " 12:00", "%Y-%m-%d %H:%M").replace(tzinfo=datetime.timezone.utc)
        out.append(trailers.get(version) or DEBIAN_TRAILER.format(when.strftime("%a, %d %b %Y %H:%M:%S +0000")))
        out.append("")
    return "\n".join(out[:-1]) + "\n"


def metainfo_releases(releases):
    out = ["  <releases>"]
    for version, date, items in releases:
        out.append(f'    <release version="{version}" date="{date}">')
        out.append("      <description>")
        out.append("        <ul>")
        for item in items:
            out.append(f"          <li>{html.escape(item, quote=False)}</li>")
        out.append("        </ul>")
        out.append("      </description>")
        out.append("    </release>")
    out.append("  </releases>")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--write", action="store_true", help="rewrite the Debian changelog and the metadata")
    parser.add_argument("source", nargs="?", default=Path(__file__).resolve().parent.parent, type=Path)
    args = parser.parse_args()
    md_path = args.source / "CHANGELOG.md"
    debian_path = args.source / "data" / "changelog"
    meta_path = args.source / "data" / f"{APP_ID}.metainfo.xml"

    notes = read_changelog_md(md_path)
    if not notes:
        raise SystemExit(f"{md_path}: no releases")
    if args.write:
        _, trailers = read_debian(debian_path)
        debian_path.write_text(debian_text(notes, trailers), encoding="utf-8")
        meta = meta_path.read_text(encoding="utf-8")
        meta = re.sub(r"  <releases>.*</releases>", lambda _: metainfo_releases(notes), meta, flags=re.S)
        meta_path.write_text(meta, encoding="utf-8")
        print(f"wrote {debian_path} and {meta_path}: {len(notes)} releases")
        return 0

    problems = []
    version = project_version(args.source)
    if notes[0][0] != version:
        problems.append(f"CHANGELOG.md: the newest release is {notes[0][0]}, the project's version is {version}")
    order = [tuple(int(n) for n in v.split(".")) for v, _, _ in notes]
    if order != sorted(order, reverse=True) or len(set(order)) != len(order):
        problems.append("CHANGELOG.md: the releases are not newest first, each once")
    for version, _, items in notes:
        if not items:
            problems.append(f"CHANGELOG.md: {version} lists no change")
    debian, _ = read_debian(debian_path)
    for name, theirs in (("data/changelog", debian), (f"data/{APP_ID}.metainfo.xml", read_metainfo(meta_path))):
        if theirs == notes:
            continue
        problems.append(f"{name} does not say what CHANGELOG.md says (tools/release_notes.py --write):")
        for ours, other in zip(notes + [None] * len(theirs), theirs + [None] * len(notes)):
            if ours == other or not (ours or other):
                continue
            if not ours or not other or ours[:2] != other[:2]:
                problems.append(f"  CHANGELOG.md: {ours and ours[:2]}, {name}: {other and other[:2]}")
                continue
            for a, b in zip(ours[2] + [None] * len(other[2]), other[2] + [None] * len(ours[2])):
                if a != b and (a or b):
                    problems.append(f"  {ours[0]}: CHANGELOG.md: {a!r}\n  {ours[0]}: {name}: {b!r}")
    if problems:
        print("\n".join(problems), file=sys.stderr)
        return 1
    print(f"release notes agree: {', '.join(v for v, _, _ in notes)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
