#!/usr/bin/env python3
"""Runs a built quenlith over the command lines of tests/run/CommandLineTable.h and writes that
table anew: what each printed on standard output and standard error, and how it ended.

    scripts/capture-command-line.py PROGRAM > tests/run/CommandLineTable.h

The table was first taken from the program whose command line Qt's parser read, so that any
later parser is held to its every byte. Each line runs in the C locale and a comma-decimal one,
with no window system in the environment, in an empty folder of its own; a line whose two runs
differ is an error here, as the test runs every line in both.
"""
import os
import subprocess
import sys
import tempfile

NINES = "9" * 100000

# (arguments, standard output closed)
CASES = [
    # Help and version, in every form the parser takes.
    ([], False),
    (["--help"], False),
    (["-h"], False),
    (["-help"], False),
    (["--h"], False),
    (["--version"], False),
    (["-v"], False),
    (["-version"], False),
    (["--v"], False),
    (["--help", "--sweep"], False),
    (["--sweep", "--help"], False),
    (["--help", "--version"], False),
    (["--version", "--help"], False),
    (["--version", "extra"], False),
    (["extra", "--help"], False),
    (["-", "--version"], False),
    (["--help", "--width=0"], False),
    (["--version", "--width=1", "--width=2"], False),
    (["--help", "--bogus"], False),
    (["--help=1"], False),
    (["--version=x"], False),
    (["-h=1"], False),
    (["--help", "--"], False),
    (["--", "--help"], False),
    (["--help"], True),
    (["--version"], True),
    # Odd forms.
    (["-hv"], False),
    (["-vh"], False),
    (["-x"], False),
    (["-"], False),
    (["--"], False),
    (["--", "--sweep"], False),
    (["--", "-"], False),
    (["--=x"], False),
    (["--="], False),
    (["-="], False),
    (["-=x"], False),
    ([""], False),
    (["", "--sweep"], False),
    (["---sweep"], False),
    (["--Sweep"], False),
    (["--sweep=1"], False),
    (["--sweep="], False),
    (["--sweep=1", "--help=2"], False),
    (["--sweep=1", "--bogus"], False),
    (["--bogus", "--other"], False),
    (["--sweep", "--bogus=1"], False),
    (["extra"], False),
    (["--sweep", "a", "b"], False),
    (["--sweep", "--width=1", "--", "--help"], False),
    (["--sweep", "--width=1", "-"], False),
    (["--sweep", "--sweep", "--width=1"], False),
    (["-sweep", "-width=1"], False),
    (["-sweep", "-width", "1"], False),
    (["-sweep", "--width", "1", "-sweeps=2"], False),
    (["\ufeff--help"], False),
    # Missing values.
    (["--width"], False),
    (["--sweep", "--width"], False),
    (["-width"], False),
    (["--sweep", "-width"], False),
    (["--sweep", "--pos-gain"], False),
    (["--sweep", "--accel-limit-ref"], False),
    (["--output"], False),
    (["--sweeps"], False),
    (["--sweep", "--output"], False),
    (["--bogus", "--width"], False),
    (["--sweep=1", "--width"], False),
    (["--width", "--sweep=1"], False),
    (["--width", "--help"], False),
    (["--sweep", "--width", "--sweeps=2"], False),
    (["--sweep", "--width", "-1"], False),
    # Given more than once.
    (["--sweep", "--width=1", "--width=1"], False),
    (["--sweep", "--output=a", "--output", "b"], False),
    (["--sweep", "--sweeps=1", "--sweeps=2"], False),
    (["--sweep", "--car-mass=600", "-car-mass", "700"], False),
    (["--sweep", "--pos-gain=1", "--pos-gain=1", "--width=1", "--width=1"], False),
    (["--width=1", "--width=2"], False),
    (["--sweep", "--accel-limit-ref=-1", "--accel-limit-ref=-1", "--vel-gain=1", "--vel-gain=1"], False),
    # A setting of --sweep without it.
    (["--output=x"], False),
    (["--width=1"], False),
    (["--sweeps=1"], False),
    (["--summary"], False),
    (["--jobs=2"], False),
    (["--picture=a.png"], False),
    (["--height=458"], False),
    (["--scale=2"], False),
    # The sliders' settings, which the window takes as the sweep does.
    (["--pos-gain=0.5"], False),
    (["--vel-gain=1"], False),
    (["--accel-gain=1"], False),
    (["--car-mass=1000"], False),
    (["--ref-pos=100"], False),
    (["--initial-vel=50"], False),
    (["--accel-limit-gain=10"], False),
    (["--accel-limit-ref=-1"], False),
    (["--pos-gain=0.4175"], False),
    (["--car-mass=1", "--width=1"], False),
    (["--pos-gain=0.3:0.5:0.1"], False),
    (["--width=1", "--output=x"], False),
    (["--accel-limit-ref=-1", "--width=1"], False),
    (["--width=0", "extra"], False),
    # The sweep's settings and counts.
    (["--sweep", "--width=1"], False),
    (["--sweep", "--width=2", "--sweeps=2"], False),
    (["--sweep", "--width", "1", "--pos-gain", "0.417", "--accel-limit-ref", "-3.7"], False),
    (["--sweep", "--width=1", "--pos-gain=0.125", "--vel-gain=7.5", "--accel-gain=0", "--car-mass=5000",
      "--ref-pos=75", "--initial-vel=150", "--accel-limit-gain=12.5", "--accel-limit-ref=-10"], False),
    (["--sweep", "--width=+1", "--sweeps=1.0", "--car-mass=+500.000"], False),
    (["--sweep", "--width=1"], True),
    (["--sweep", "--width=1", "--output=run.csv"], False),
    (["--sweep", "--width=1", "--output", "-"], False),
    (["--sweep", "--pos-gain=0.4175"], False),
    (["--sweep", "--pos-gain=0.124"], False),
    (["--sweep", "--pos-gain=1.001"], False),
    (["--sweep", "--pos-gain=.5"], False),
    (["--sweep", "--pos-gain=5."], False),
    (["--sweep", "--pos-gain="], False),
    (["--sweep", "--pos-gain= 0.4"], False),
    (["--sweep", "--pos-gain=0,5"], False),
    (["--sweep", "--pos-gain=4e-1"], False),
    (["--sweep", "--vel-gain=-0.01"], False),
    (["--sweep", "--vel-gain=10.001"], False),
    (["--sweep", "--accel-gain=0x10"], False),
    (["--sweep", "--accel-gain=\uff15"], False),
    (["--sweep", "--car-mass=2,000"], False),
    (["--sweep", "--car-mass=499"], False),
    (["--sweep", "--car-mass=5000.5"], False),
    (["--sweep", "--ref-pos=74"], False),
    (["--sweep", "--ref-pos=1000000000000"], False),
    (["--sweep", "--initial-vel=151"], False),
    (["--sweep", "--initial-vel=-1"], False),
    (["--sweep", "--accel-limit-gain=100.1"], False),
    (["--sweep", "--accel-limit-gain=nan"], False),
    (["--sweep", "--accel-limit-ref=3.7"], False),
    (["--sweep", "--accel-limit-ref=-10.1"], False),
    (["--sweep", "--accel-limit-ref=--1"], False),
    (["--sweep", "--pos-gain=2", "--car-mass=1"], False),
    (["--sweep", "--car-mass=1", "--width=0"], False),
    (["--sweep", "--width=0", "--sweeps=0"], False),
    (["--sweep", "--width=0"], False),
    (["--sweep", "--width=16385"], False),
    (["--sweep", "--width=abc"], False),
    (["--sweep", "--width="], False),
    (["--sweep", "--width=1.5"], False),
    (["--sweep", "--width=-1"], False),
    (["--sweep", "--width= 100"], False),
    (["--sweep", "--width=1=2"], False),
    (["--sweep", "--sweeps=0"], False),
    (["--sweep", "--sweeps=1000000001"], False),
    (["--sweep", "--sweeps=two"], False),
    (["--sweep", "--sweeps="], False),
    (["--sweep", "--sweeps=3 "], False),
    (["--sweep", "--sweeps=0", "--output="], False),
    (["--sweep", "--output="], False),
    (["--sweep", "--output", ""], False),
    (["--sweep", "--width=1", "--output=missing/run.csv"], False),
    (["--sweep", "--width=1", "--output=."], False),
    (["--sweep", "--width=1", "--output=\x01\x1b[31m/run.csv"], False),
    # A sweep's figures, and a grid of them.
    (["--sweep", "--summary", "--width=1"], False),
    (["--sweep", "--summary", "--summary", "--width=1", "--sweeps=3"], False),
    (["--sweep", "--summary", "--width=1", "--initial-vel=0"], False),
    (["--sweep", "--summary", "--width=1", "--pos-gain=0.3:0.5:0.1", "--jobs=2"], False),
    (["--sweep", "--summary", "--width=1", "--ref-pos=75:175:60", "--accel-limit-ref=-10:-9:0.5"], False),
    (["--sweep", "--summary", "--width=1", "--accel-limit-ref=-10:-9:0.5", "--ref-pos=75:175:60", "--jobs=1"], False),
    (["--sweep", "--summary", "--width=1", "--car-mass=1000:1000:1000000"], False),
    (["--sweep", "--summary", "--width=1"], True),
    (["--sweep", "--summary", "--width=1", "--pos-gain=0.3:0.5:0.1"], True),
    (["--sweep", "--pos-gain=0.3:0.5:0.1"], False),
    (["--sweep", "--summary", "--pos-gain=0.5:0.3:0.1"], False),
    (["--sweep", "--summary", "--pos-gain=0.3:0.5:0.0005"], False),
    (["--sweep", "--summary", "--pos-gain=0.3:0.5:0"], False),
    (["--sweep", "--summary", "--pos-gain=0.3:0.5:-0.1"], False),
    (["--sweep", "--summary", "--pos-gain=0.3:0.5:"], False),
    (["--sweep", "--summary", "--pos-gain=0.1:0.5:0.1"], False),
    (["--sweep", "--summary", "--pos-gain=0.3:1.1:0.1"], False),
    (["--sweep", "--summary", "--pos-gain=0.3:0.5"], False),
    (["--sweep", "--summary", "--pos-gain=0.3:0.5:0.1:0.1"], False),
    (["--sweep", "--summary", "--pos-gain=::"], False),
    (["--sweep", "--summary", "--accel-limit-ref=-9:-10:0.1"], False),
    (["--sweep", "--summary", "--car-mass=500:5000:1", "--car-mass=600"], False),
    (["--sweep", "--jobs=2"], False),
    (["--sweep", "--summary", "--jobs=0"], False),
    (["--sweep", "--summary", "--jobs=4097"], False),
    (["--sweep", "--summary", "--jobs=two"], False),
    # Studies: what can be told without a file.
    (["--sweep", "--study=x.csv"], False),
    (["--study=x.csv", "--sweep"], False),
    (["--study=x.csv", "--pos-gain=0.3"], False),
    (["--study=x.csv", "--picture=a.png"], False),
    (["--study=x.csv", "--jobs=0"], False),
    (["--study=missing.csv"], False),
    (["--study=-"], False),
    (["--study="], False),
    (["--study"], False),
    (["--study=a", "--study=b"], False),
    # A picture's settings.
    (["--sweep", "--height=500"], False),
    (["--sweep", "--scale=2"], False),
    (["--sweep", "--picture=a.jpg"], False),
    (["--sweep", "--picture=.png"], False),
    (["--sweep", "--picture="], False),
    (["--sweep", "--picture=a.png", "--height=0"], False),
    (["--sweep", "--picture=a.png", "--height=16385"], False),
    (["--sweep", "--picture=a.png", "--scale=0.5"], False),
    (["--sweep", "--picture=a.png", "--scale=2,5"], False),
    (["--sweep", "--picture=a.png", "--scale=12.8001"], False),
    (["--sweep", "--picture=a.png", "--width=16384", "--scale=1.000000001"], False),
    (["--sweep", "--picture=a.png", "--width=1", "--height=16384", "--scale=1.5"], False),
    (["--sweep", "--summary", "--picture=a.png", "--pos-gain=0.3:0.5:0.1"], False),
    # Control characters and bytes that are not UTF-8.
    (["--\x07"], False),
    (["a\tb"], False),
    (["--sweep", "--car-mass=\x1b[31m"], False),
    (["--sweep", "--car-mass=\x7f"], False),
    (["--\udcff"], False),
    (["\udcff"], False),
    (["--sweep", "--car-mass=\udcff"], False),
    (["--sweep", "--car-mass=a\udcc3"], False),
    (["--sweep", "--car-mass=\udce2\udc82x"], False),
    (["--sweep", "--car-mass=\udcc0\udc80"], False),
    (["--sweep", "--car-mass=\udced\udca0\udc80"], False),
    (["--sweep", "--car-mass=\udcf4\udc90\udc80\udc80"], False),
    (["--sweep", "--car-mass=\udcf0\udc9f\udc98"], False),
    (["--sweep", "--car-mass=\U0001F600"], False),
    (["--sweep", "--width=1", "--output=missing/\udcff"], False),
    (["--sweep", "--car-mass=" + "\u00e9" * 100], False),
    (["--sweep", "--car-mass=" + "\udcff" * 100], False),
    # Very long values.
    (["--sweep", "--car-mass", NINES], False),
    (["--sweep", "--width", NINES], False),
    (["--sweep", "--sweeps=" + NINES], False),
    (["--sweep", "--" + NINES], False),
    (["--sweep", NINES], False),
    (["--" + NINES + "=1"], False),
    (["--sweep", "--output=missing/" + NINES], False),
]

LOCALES = ["C", "de_DE.UTF-8"]


def Run(program, arguments, stdout_closed, locale):
    environment = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"):
        environment.pop(name, None)
    environment["LC_ALL"] = locale
    with tempfile.TemporaryDirectory() as here:
        ended = subprocess.run([program] + [a.encode("utf-8", "surrogateescape") for a in arguments], cwd=here, env=environment,
                               stdin=subprocess.DEVNULL, stdout=None if stdout_closed else subprocess.PIPE,
                               stderr=subprocess.PIPE, preexec_fn=(lambda: os.close(1)) if stdout_closed else None)
    return ended.returncode, ended.stdout or b"", ended.stderr


def CString(data, indent):
    """`data` as C++ string literals, one a line of the text, escaped where not printable ASCII."""
    if not data:
        return '""'
    pieces, line, after_hex = [], "", False
    for i, b in enumerate(data):
        hex_escape = False
        if b == 0x5C:
            line += "\\\\"
        elif b == 0x22:
            line += '\\"'
        elif b == 0x0A:
            line += "\\n"
        elif b == 0x09:
            line += "\\t"
        elif 0x20 <= b < 0x7F:
            # A hex escape takes every hex digit after it: the next one starts a new literal.
            if after_hex and chr(b) in "0123456789abcdefABCDEF":
                pieces.append(line)
                line = ""
            line += chr(b)
        else:
            line += "\\x%02x" % b
            hex_escape = True
        after_hex = hex_escape
        if b == 0x0A and i + 1 < len(data):
            pieces.append(line)
            line = ""
    if line:
        pieces.append(line)
    return ("\n" + " " * indent).join('"%s"' % p for p in pieces)


def Fnv1a(data):
    """The 64-bit FNV-1a hash, as the test computes it."""
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def Argument(text):
    """An argument as C++: a literal, or for a long run of one character, that run built."""
    data = text.encode("utf-8", "surrogateescape")
    best = None
    for c in set(data):
        run = bytes([c]) * 1000
        at = data.find(run)
        if at >= 0:
            end = at
            while end < len(data) and data[end] == c:
                end += 1
            best = (at, end, c)
    if not best:
        return CString(data, 0)
    at, end, c = best
    parts = []
    if at:
        parts.append("std::string(%s)" % CString(data[:at], 0))
    parts.append("std::string(%d, '%s')" % (end - at, chr(c) if 0x20 <= c < 0x7F else "\\x%02x" % c))
    if end < len(data):
        parts.append("std::string(%s)" % CString(data[end:], 0))
    return " + ".join(parts)


def main():
    program = os.path.abspath(sys.argv[1])
    help_text = None
    rows = []
    for arguments, closed in CASES:
        runs = [Run(program, arguments, closed, locale) for locale in LOCALES]
        first = runs[0]
        if any(other != first for other in runs[1:]):
            sys.exit("the locales differ for %r" % (arguments,))
        if first[0] < 0:
            sys.exit("ended by a signal: %r" % (arguments,))
        if arguments == ["--help"] and not closed:
            help_text = first[1]
        rows.append((arguments, closed, first))

    print("#pragma once")
    print("// What the program prints and how it ends for each command line: the lines first taken from the")
    print("// program whose command line Qt's parser read, as it printed them, and the options added since;")
    print("// written by scripts/capture-command-line.py.")
    print("#include <cstddef>")
    print("#include <cstdint>")
    print("#include <string>")
    print("#include <string_view>")
    print("#include <vector>")
    print()
    print("namespace quenlith::testing {")
    print()
    print("inline constexpr std::string_view HelpText =")
    print("    " + CString(help_text, 4) + ";")
    print()
    print("struct CommandLineRow {")
    print("  std::vector<std::string> Arguments;")
    print("  int ExitCode;")
    print("  // The text on standard output, or for a sweep's CSV its length and its FNV-1a hash.")
    print("  std::string_view Out;")
    print("  std::string_view Errors;")
    print("  // Standard output closed before the program starts.")
    print("  bool OutClosed = false;")
    print("  std::size_t OutSize = 0;")
    print("  std::uint64_t OutHash = 0;")
    print("};")
    print()
    print("inline const std::vector<CommandLineRow>& CommandLineRows() {")
    print("  static const std::vector<CommandLineRow> Rows{")
    for arguments, closed, (code, out, errors) in rows:
        print("      {{%s}," % ", ".join(Argument(a) for a in arguments))
        print("       %d," % code)
        long_out = len(out) > 4096 and out != help_text
        print("       %s," % ("HelpText" if out == help_text else '""' if long_out else CString(out, 7)))
        tail = ""
        if closed or long_out:
            tail += ", true" if closed else ", false"
        if long_out:
            tail += ", %d, 0x%016xu" % (len(out), Fnv1a(out))
        print("       %s%s}," % (CString(errors, 7), tail))
    print("  };")
    print("  return Rows;")
    print("}")
    print()
    print("}  // namespace quenlith::testing")


if __name__ == "__main__":
    main()
