#!/usr/bin/python3
"""The sweep's CSV read back as a script reads it, through numpy, number for number.

Each field must be the shortest text of its double (Python's repr of a float is exactly that),
and numpy's loadtxt, as the README shows it, must read every field as the very double its text
names: a field written with too few digits, or a reader the README points to that rounds, fails.

    csv_readback_test.py PROGRAM
"""
import io
import struct
import subprocess
import sys

import numpy as np

RUNS = [
    ["--sweep"],
    # Several sweeps, so that what carries from one run into the next is in the file too.
    ["--sweep", "--width", "300", "--sweeps", "3", "--pos-gain", "0.417", "--accel-limit-ref", "-3.7"],
]


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def digits(text):
    """The significant digits of a number's text: "-0.00125" and "1.25e-03" both give "125"."""
    mantissa = text.lower().split("e")[0].lstrip("+-").replace(".", "")
    return mantissa.strip("0") or "0"


def check(program, arguments):
    text = subprocess.run([program, *arguments], check=True, capture_output=True, env={"LC_ALL": "C"}).stdout
    lines = text.decode("ascii").splitlines()
    header = lines[0].split(",")
    rows = [line.split(",") for line in lines[1:]]
    failures = []
    if not rows or any(len(r) != len(header) for r in rows):
        return [f"{arguments}: rows of another width than the header's {len(header)} columns"]

    # The text itself: as few significant digits as read back as its double. Fixed or
    # scientific may differ from Python's choice ("1e-04" against "0.0001"); the digits may not.
    for n, row in enumerate(rows, start=2):
        for name, field in zip(header, row):
            shortest = repr(float(field))
            mantissa = field.lower().split("e")[0]
            if digits(field) != digits(shortest) or ("." in mantissa and mantissa.endswith("0")):
                failures.append(f"line {n}, {name}: '{field}' is not the shortest text of {shortest}")

    # numpy, as the README tells a script to read it.
    table = np.loadtxt(io.BytesIO(text), delimiter=",", skiprows=1, dtype=np.float64)
    if table.shape != (len(rows), len(header)):
        return failures + [f"{arguments}: numpy read a table of {table.shape}"]
    differ = 0
    for n, row in enumerate(rows):
        for c, field in enumerate(row):
            if bits(float(table[n, c])) != bits(float(field)):
                differ += 1
                if differ <= 5:
                    failures.append(f"line {n + 2}, {header[c]}: numpy read '{field}' as {table[n, c]!r}")
    if differ:
        failures.append(f"{arguments}: numpy read {differ} numbers as another double")
    print(f"{' '.join(arguments)}: {len(rows)} rows, {len(rows) * len(header)} numbers, {differ} read otherwise")
    return failures


def main():
    program = sys.argv[1]
    failures = [f for arguments in RUNS for f in check(program, arguments)]
    for f in failures[:40]:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
