#!/usr/bin/python3
"""The house rules the build alone cannot see: a room is entered only through its door, the
rooms beneath the window include no Qt, and they keep no mutable global."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
doors = {"model": "Model.h", "display": "Display.h", "run": "Run.h", "platform": "Platform.h",
         "accessibility": "Accessibility.h", "window": "Window.h"}
rooms = list(doors) + ["program"]
without_qt = ["model", "display", "run"]

owner = {h.name: room for room in rooms for h in (root / room).glob("*.h")}
faults = []
for room in rooms:
    for source in sorted((root / room).glob("*.[ch]*")):
        text = source.read_text(encoding="utf-8")
        for header in re.findall(r'^#include "([^"]+)"', text, re.M):
            other = owner.get(header)
            if other and other != room and header != doors.get(other):
                faults.append(f"{source.relative_to(root)} includes {header}: enter {other}/ by {doors.get(other)}")
        if room in without_qt:
            for header in re.findall(r"^#include <(Q[A-Za-z]*)>", text, re.M):
                faults.append(f"{source.relative_to(root)} includes <{header}>: {room}/ stays without Qt")
            # A variable at namespace scope that is not constant: a definition at the start of a
            # line, outside any function, ending in ';' or '{...};'.
            for line in text.splitlines():
                if re.search(r"\bconst(expr|init)?\b", line):
                    continue
                if re.match(r"^(static |inline |extern |volatile )*(?!using |namespace|template|typedef|struct|class|enum|return)"
                            r"[A-Za-z_][\w:<>, ]*[\s*&]+[A-Za-z_]\w*(\[[^]]*\])?\s*(=[^=(][^;]*|\{[^}]*\})?;\s*(//.*)?$", line):
                    faults.append(f"{source.relative_to(root)}: a mutable global: {line.strip()}")
    if room in without_qt and re.search(r"Qt6::", (root / room / "CMakeLists.txt").read_text()):
        faults.append(f"{room}/CMakeLists.txt links Qt")

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
