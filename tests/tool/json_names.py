"""Reads the tool's JSON with Python's strict json module and checks the names it holds.

usage: json_names.py FILE NAME...
The entries (a list of strings, or of objects with "path") are taken from the document's
"entries"; each one's last component, with every surrogate escape turned back into its byte
(U+DC80..U+DCFF, Python's "surrogateescape"), must be one of NAME, and every NAME must be
there. A NAME is UTF-8 text with \\xHH for a byte that is not.
"""
import json
import sys


def main():
    with open(sys.argv[1], "rb") as handle:
        raw = handle.read()
    document = json.loads(raw.decode("utf-8"))  # strict: invalid UTF-8 or JSON raises
    found = set()
    for entry in document["entries"]:
        path = entry["path"] if isinstance(entry, dict) else entry
        data = path.encode("utf-8", "surrogateescape")
        found.add(data.replace(b"\\", b"/").rsplit(b"/", 1)[-1])
    wanted = {name.encode("utf-8").decode("unicode_escape").encode("latin-1")
              if "\\x" in name else name.encode("utf-8") for name in sys.argv[2:]}
    found -= {b".", b".."}
    if found != wanted:
        print("names read back:", sorted(found), "expected:", sorted(wanted))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
