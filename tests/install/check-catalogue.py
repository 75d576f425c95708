#!/usr/bin/env python3
"""Walks a catalogue against the template of every marked text and fails on a
text left untranslated: missing, empty, fuzzy, or a copy of the English where
the English is not also the translated word (names, options, units).

    check-catalogue.py CATALOGUE.po TEMPLATE.pot
"""
import sys

# Texts that read the same in German: option names, names of boards and
# modules, and words German takes over as they are.
SAME = {
    "-h", "-auto", "-fast", "-log-settings", "DSP", "LCD", "UART", "Video", "Video 1",
    "Video 2", "Firmware", "Version", "&OK", ".", "Label",
}


def entries(path):
    """(context, msgid) -> (msgstr list, flags) of a .po or .pot file."""
    result = {}
    ctx = msgid = None
    strs, flags, current = [], set(), None

    def flush():
        if msgid is not None and msgid != "":
            result[(ctx, msgid)] = (strs, flags)

    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if line.startswith("#,"):
                flush()
                ctx = msgid = None
                strs, current = [], None
                flags = {x.strip() for x in line[2:].split(",")}
            elif line.startswith("msgctxt "):
                if current not in (None, "ctx") and msgid is not None:
                    flush()
                    strs, flags = [], set()
                ctx, current = eval(line[8:]), "ctx"
                msgid = None
            elif line.startswith("msgid "):
                if current in ("str",):
                    flush()
                    ctx, strs, flags = None, [], flags if current == "ctx" else set()
                msgid, current = eval(line[6:]), "id"
            elif line.startswith("msgid_plural "):
                current = "plural"
            elif line.startswith("msgstr"):
                strs.append(eval(line.split(" ", 1)[1]))
                current = "str"
            elif line.startswith('"'):
                if current == "id":
                    msgid += eval(line)
                elif current == "str":
                    strs[-1] += eval(line)
                elif current == "ctx":
                    ctx += eval(line)
            elif not line:
                flush()
                ctx = msgid = None
                strs, flags, current = [], set(), None
    flush()
    return result


def main():
    catalogue = entries(sys.argv[1])
    template = entries(sys.argv[2])
    bad = []
    for key in template:
        if key not in catalogue:
            bad.append(("missing", key[1]))
            continue
        strs, flags = catalogue[key]
        if "fuzzy" in flags:
            bad.append(("fuzzy", key[1]))
        elif not strs or any(not s for s in strs):
            bad.append(("empty", key[1]))
        elif strs[0] == key[1] and key[1] not in SAME:
            bad.append(("left in English", key[1]))
    for why, msgid in bad:
        print(f"{why}: {msgid!r}")
    print(f"{len(template)} texts of the template, {len(bad)} untranslated")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
