/*
 * Holds the expected results of running the program, one row for each command line tried: the
 * arguments, the exit code, and the text on standard output and standard error. A caller takes the
 * whole table from one accessor, runs the program with a row's arguments and compares what comes
 * back with the rest of that row. Short output stands in the row word for word, and the help text
 * is a shared constant that many rows point to. Tick-by-tick CSV runs to megabytes, so such a row
 * holds a byte count and a hash in its place. The rows are constant data built once, so nothing
 * that reads them can change what another reader sees.
 */
#pragma once
// What the program prints and how it ends for each command line: the lines first taken from the
// program whose command line Qt's parser read, as it printed them, and the options added since;
// written by scripts/capture-command-line.py.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quenlith::testing {

// The exact bytes the help rows expect, so a changed space or line break here changes the
// expectation of each of them at once. Descriptions start at column 30, which leaves two spaces
// after the longest entry, --accel-limit-gain <value>; a longer option would move the whole
// column. The description under the usage line is one long unwrapped line. Figures quoted here
// also appear in the rows: the limit of 16384 pixels and the picture of 1280 x 458 come back in
// error messages. The default sweep length is 16 ticks a pixel: 1280 x 16 = 20480.
inline constexpr std::string_view HelpText =
    "Usage: quenlith [options]\n"
    "An interactive simulation of a car that a cascaded controller brakes to a stop at a chosen distance. Eight sliders set the controller, the car and the target while it runs; a button switches between real time and fast time.\n"
    "\n"
    "Options:\n"
    "  -h, --help                  Show this help and exit.\n"
    "  -v, --version               Show the version and exit.\n"
    "  --sweep                     Run the first sweep the window would run, with no\n"
    "                              window, and write its numbers as CSV, one line per\n"
    "                              tick.\n"
    "  --summary                   With --sweep: instead of the ticks, one CSV line\n"
    "                              of figures a sweep (the README defines them). A\n"
    "                              setting may then be a range FROM:TO:STEP: every\n"
    "                              combination is a run, one line each, in order.\n"
    "  --study <file>              Run the sweep of each line of the CSV <file>\n"
    "                              ('-': standard input), whose first line names\n"
    "                              settings (pos-gain,vel-gain,...; a setting not\n"
    "                              named takes its default), and write one --summary\n"
    "                              line for each, in order.\n"
    "  --output <file>             With --sweep or --study: write the CSV to <file>\n"
    "                              instead of standard output.\n"
    "  --width <pixels>            With --sweep or --study: the chart's width in\n"
    "                              pixels, which sets each sweep's length (default\n"
    "                              1280: 20480 ticks; 1 to 16384).\n"
    "  --sweeps <n>                With --sweep or --study: run <n> sweeps back to\n"
    "                              back, as the window does (default 1; at most\n"
    "                              1000000000).\n"
    "  --jobs <n>                  With --study or --sweep --summary: run <n> sweeps\n"
    "                              at once (default: as many as the processors the\n"
    "                              program may use).\n"
    "  --picture <file>            With --sweep: draw the last sweep as the window\n"
    "                              would into <file>, a .png, .svg or .pdf. Standard\n"
    "                              output then gets nothing: the CSV is written only\n"
    "                              to --output, if given.\n"
    "  --height <pixels>           With --picture: the picture's height in logical\n"
    "                              pixels (default 458, the window's normal height; 1\n"
    "                              to 16384).\n"
    "  --scale <ratio>             With --picture: device pixels to a logical pixel,\n"
    "                              a decimal from 1 up (default 1), that keeps each\n"
    "                              side within 16384 device pixels.\n"
    "  --pos-gain <value>          For the window or --sweep: Pos Gain, 0.125 to\n"
    "                              1.000 (default 0.400).\n"
    "  --vel-gain <value>          For the window or --sweep: Vel Gain, 0.00 to\n"
    "                              10.00 (default 10.00).\n"
    "  --accel-gain <value>        For the window or --sweep: Accel Gain, 0.00 to\n"
    "                              10.00 (default 10.00).\n"
    "  --car-mass <value>          For the window or --sweep: Car Mass, 500 to 5000\n"
    "                              (default 2000).\n"
    "  --ref-pos <value>           For the window or --sweep: Ref Pos, 75 to 175\n"
    "                              (default 140).\n"
    "  --initial-vel <value>       For the window or --sweep: Initial Vel, 0 to 150\n"
    "                              (default 100).\n"
    "  --accel-limit-gain <value>  For the window or --sweep: Accel Limit Gain, 0.0\n"
    "                              to 100.0 (default 50.0).\n"
    "  --accel-limit-ref <value>   For the window or --sweep: Accel Limit Ref, -10.0\n"
    "                              to 0.0 (default -5.0).\n";

// An aggregate that the rows fill by position, so the order of the members is part of the table's
// format: moving or inserting one makes rows fail to compile or puts values in the wrong member.
// The first four are given in each row. The last three have defaults and are written only where
// needed, and a row that gives a size and a hash must write false for OutClosed first to reach
// them. The views own nothing; they point at string literals or HelpText, which last as long as
// the program. A view of a temporary std::string would dangle.
struct CommandLineRow {
  // What follows the program's name, one element for each argument, as the program gets it with no
  // shell in between: spaces, control bytes and invalid UTF-8 are meant literally. An empty list
  // is a start with no arguments, while {""} is one empty argument, which is refused. Elements own
  // their text because some are built at run time, such as 100000 nines, and a view would outlive
  // them. An option's value may be joined by '=' or be the next element, even one that looks like
  // an option: in {"--width", "--help"} the value is "--help", so no help is printed.
  std::vector<std::string> Arguments;
  // 0 when the run did what was asked, 1 when the command line was accepted but the run failed (no
  // display, a file that can't be opened, a closed standard output), and 2 when the input was
  // refused. The rows with 2 end their message with the hint to try --help, except the one for
  // --study=- with nothing on standard input: there the file's content is at fault, not the
  // options. A closed standard output gives 1 for a sweep, but 0 and no message for --help and
  // --version.
  int ExitCode;
  // The text on standard output, or for a sweep's CSV its length and its FNV-1a hash.
  std::string_view Out;
  // The full text on standard error, empty when the exit code is 0. Arguments quoted in it are
  // made printable first. A control byte becomes a visible escape, so a tab reads \x09, written
  // here with a doubled backslash. Each byte that isn't part of valid UTF-8 becomes U+FFFD, the
  // bytes ef bf bd: e2 82 followed by x gives two of them and then x, while the complete f0 9f 98
  // 80 stays as it is. A C++ hex escape takes in all the hex digits after it, so split the literal
  // before a following letter from a to f.
  std::string_view Errors;
  // Standard output closed before the program starts.
  bool OutClosed = false;
  // Length in bytes of the CSV on standard output, set together with OutHash. Where it isn't 0,
  // Out is empty because the text is not stored, not because nothing is printed, so a reader must
  // look at this before comparing Out. It stays 0 for summaries, which are short enough to stand
  // in Out, and for a sweep whose CSV goes to --output. Two sweeps are not twice one: 2 x 3052945
  // = 6105890, but the row has 6106104, since the second sweep's numbers differ slightly from the
  // first's, as the three-sweep summary shows.
  std::size_t OutSize = 0;
  // Covers the CSV's content, where OutSize covers only its length, so a single changed digit in a
  // number shows up even when the length stays the same. It says that the output differs, not
  // where; to find the place, compare the CSV itself with one from a known good run. Equal pairs
  // in different rows are meant: -sweep -width=1 and --sweep --width=1 must print the same bytes,
  // and so must widths 1 and 2 with two sweeps. In the literals the final u is the unsigned
  // suffix, so 000du ends in the digit d.
  std::uint64_t OutHash = 0;
};

// Returns the same table on each call, by reference and without a copy. The rows are a local
// static, built when the function is first called, which the language makes happen once even if
// several threads call it together. Because the function is inline, all the sources that include
// this header share that one table instead of each having their own. The vector is const, so a
// test that needs a changed row must copy it. The reference stays valid until static objects are
// destroyed at exit.
inline const std::vector<CommandLineRow>& CommandLineRows() {
  // Rows with two mistakes fix which one is reported. Unknown options come first, then missing
  // values, then values given to flags: --sweep=1 --width complains about --width. Help and
  // version outrank stray arguments, repeats and bad values, but not those three. A stray argument
  // comes before a bad value, as --width=0 extra shows. Several rows also rely on their
  // surroundings: DISPLAY unset, standard input empty, no folder called missing and no file called
  // missing.csv in the working directory, and system error texts in English. The rows with
  // --output=run.csv and --output - print nothing, as the CSV goes elsewhere.
  static const std::vector<CommandLineRow> Rows{
      {{},
       1,
       "",
       "quenlith: no X display to open: DISPLAY is not set.\n"
       "Start it from a desktop session, or under a virtual X server: xvfb-run -a quenlith\n"},
      {{"--help"},
       0,
       HelpText,
       ""},
      {{"-h"},
       0,
       HelpText,
       ""},
      {{"-help"},
       0,
       HelpText,
       ""},
      {{"--h"},
       0,
       HelpText,
       ""},
      {{"--version"},
       0,
       "quenlith 0.1\n",
       ""},
      {{"-v"},
       0,
       "quenlith 0.1\n",
       ""},
      {{"-version"},
       0,
       "quenlith 0.1\n",
       ""},
      {{"--v"},
       0,
       "quenlith 0.1\n",
       ""},
      {{"--help", "--sweep"},
       0,
       HelpText,
       ""},
      {{"--sweep", "--help"},
       0,
       HelpText,
       ""},
      {{"--help", "--version"},
       0,
       HelpText,
       ""},
      {{"--version", "--help"},
       0,
       HelpText,
       ""},
      {{"--version", "extra"},
       0,
       "quenlith 0.1\n",
       ""},
      {{"extra", "--help"},
       0,
       HelpText,
       ""},
      {{"-", "--version"},
       0,
       "quenlith 0.1\n",
       ""},
      {{"--help", "--width=0"},
       0,
       HelpText,
       ""},
      {{"--version", "--width=1", "--width=2"},
       0,
       "quenlith 0.1\n",
       ""},
      {{"--help", "--bogus"},
       2,
       "",
       "quenlith: Unknown option 'bogus'\n"
       "Try 'quenlith --help'.\n"},
      {{"--help=1"},
       2,
       "",
       "quenlith: Unexpected value after '--help'.\n"
       "Try 'quenlith --help'.\n"},
      {{"--version=x"},
       2,
       "",
       "quenlith: Unexpected value after '--version'.\n"
       "Try 'quenlith --help'.\n"},
      {{"-h=1"},
       2,
       "",
       "quenlith: Unexpected value after '-h'.\n"
       "Try 'quenlith --help'.\n"},
      {{"--help", "--"},
       0,
       HelpText,
       ""},
      {{"--", "--help"},
       2,
       "",
       "quenlith: unexpected argument '--help'\n"
       "Try 'quenlith --help'.\n"},
      {{"--help"},
       0,
       "",
       "", true},
      {{"--version"},
       0,
       "",
       "", true},
      {{"-hv"},
       2,
       "",
       "quenlith: Unknown option 'hv'\n"
       "Try 'quenlith --help'.\n"},
      {{"-vh"},
       2,
       "",
       "quenlith: Unknown option 'vh'\n"
       "Try 'quenlith --help'.\n"},
      {{"-x"},
       2,
       "",
       "quenlith: Unknown option 'x'\n"
       "Try 'quenlith --help'.\n"},
      {{"-"},
       2,
       "",
       "quenlith: unexpected argument '-'\n"
       "Try 'quenlith --help'.\n"},
      {{"--"},
       1,
       "",
       "quenlith: no X display to open: DISPLAY is not set.\n"
       "Start it from a desktop session, or under a virtual X server: xvfb-run -a quenlith\n"},
      {{"--", "--sweep"},
       2,
       "",
       "quenlith: unexpected argument '--sweep'\n"
       "Try 'quenlith --help'.\n"},
      {{"--", "-"},
       2,
       "",
       "quenlith: unexpected argument '-'\n"
       "Try 'quenlith --help'.\n"},
      {{"--=x"},
       2,
       "",
       "quenlith: Unknown option ''\n"
       "Try 'quenlith --help'.\n"},
      {{"--="},
       2,
       "",
       "quenlith: Unknown option ''\n"
       "Try 'quenlith --help'.\n"},
      {{"-="},
       2,
       "",
       "quenlith: Unknown option ''\n"
       "Try 'quenlith --help'.\n"},
      {{"-=x"},
       2,
       "",
       "quenlith: Unknown option ''\n"
       "Try 'quenlith --help'.\n"},
      {{""},
       2,
       "",
       "quenlith: unexpected argument ''\n"
       "Try 'quenlith --help'.\n"},
      {{"", "--sweep"},
       2,
       "",
       "quenlith: unexpected argument ''\n"
       "Try 'quenlith --help'.\n"},
      {{"---sweep"},
       2,
       "",
       "quenlith: Unknown option '-sweep'\n"
       "Try 'quenlith --help'.\n"},
      {{"--Sweep"},
       2,
       "",
       "quenlith: Unknown option 'Sweep'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep=1"},
       2,
       "",
       "quenlith: Unexpected value after '--sweep'.\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep="},
       2,
       "",
       "quenlith: Unexpected value after '--sweep'.\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep=1", "--help=2"},
       2,
       "",
       "quenlith: Unexpected value after '--help'.\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep=1", "--bogus"},
       2,
       "",
       "quenlith: Unknown option 'bogus'\n"
       "Try 'quenlith --help'.\n"},
      {{"--bogus", "--other"},
       2,
       "",
       "quenlith: Unknown option 'bogus'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--bogus=1"},
       2,
       "",
       "quenlith: Unknown option 'bogus'\n"
       "Try 'quenlith --help'.\n"},
      {{"extra"},
       2,
       "",
       "quenlith: unexpected argument 'extra'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "a", "b"},
       2,
       "",
       "quenlith: unexpected argument 'a'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width=1", "--", "--help"},
       2,
       "",
       "quenlith: unexpected argument '--help'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width=1", "-"},
       2,
       "",
       "quenlith: unexpected argument '-'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--sweep", "--width=1"},
       0,
       "",
       "", false, 3052945, 0xfb710c691f68000du},
      {{"-sweep", "-width=1"},
       0,
       "",
       "", false, 3052945, 0xfb710c691f68000du},
      {{"-sweep", "-width", "1"},
       0,
       "",
       "", false, 3052945, 0xfb710c691f68000du},
      {{"-sweep", "--width", "1", "-sweeps=2"},
       0,
       "",
       "", false, 6106104, 0xdf11002a7d7a9340u},
      {{"\xef\xbb\xbf--help"},
       0,
       HelpText,
       ""},
      {{"--width"},
       2,
       "",
       "quenlith: Missing value after '--width'.\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width"},
       2,
       "",
       "quenlith: Missing value after '--width'.\n"
       "Try 'quenlith --help'.\n"},
      {{"-width"},
       2,
       "",
       "quenlith: Missing value after '-width'.\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "-width"},
       2,
       "",
       "quenlith: Missing value after '-width'.\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--pos-gain"},
       2,
       "",
       "quenlith: Missing value after '--pos-gain'.\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--accel-limit-ref"},
       2,
       "",
       "quenlith: Missing value after '--accel-limit-ref'.\n"
       "Try 'quenlith --help'.\n"},
      {{"--output"},
       2,
       "",
       "quenlith: Missing value after '--output'.\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweeps"},
       2,
       "",
       "quenlith: Missing value after '--sweeps'.\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--output"},
       2,
       "",
       "quenlith: Missing value after '--output'.\n"
       "Try 'quenlith --help'.\n"},
      {{"--bogus", "--width"},
       2,
       "",
       "quenlith: Unknown option 'bogus'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep=1", "--width"},
       2,
       "",
       "quenlith: Missing value after '--width'.\n"
       "Try 'quenlith --help'.\n"},
      {{"--width", "--sweep=1"},
       2,
       "",
       "quenlith: --width is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--width", "--help"},
       2,
       "",
       "quenlith: --width is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width", "--sweeps=2"},
       2,
       "",
       "quenlith: --width takes a whole number of pixels from 1 to 16384, not '--sweeps=2'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width", "-1"},
       2,
       "",
       "quenlith: --width takes a whole number of pixels from 1 to 16384, not '-1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width=1", "--width=1"},
       2,
       "",
       "quenlith: --width is given more than once; give it once\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--output=a", "--output", "b"},
       2,
       "",
       "quenlith: --output is given more than once; give it once\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--sweeps=1", "--sweeps=2"},
       2,
       "",
       "quenlith: --sweeps is given more than once; give it once\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=600", "-car-mass", "700"},
       2,
       "",
       "quenlith: --car-mass is given more than once; give it once\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--pos-gain=1", "--pos-gain=1", "--width=1", "--width=1"},
       2,
       "",
       "quenlith: --width is given more than once; give it once\n"
       "Try 'quenlith --help'.\n"},
      {{"--width=1", "--width=2"},
       2,
       "",
       "quenlith: --width is given more than once; give it once\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--accel-limit-ref=-1", "--accel-limit-ref=-1", "--vel-gain=1", "--vel-gain=1"},
       2,
       "",
       "quenlith: --vel-gain is given more than once; give it once\n"
       "Try 'quenlith --help'.\n"},
      {{"--output=x"},
       2,
       "",
       "quenlith: --output is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--width=1"},
       2,
       "",
       "quenlith: --width is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweeps=1"},
       2,
       "",
       "quenlith: --sweeps is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--summary"},
       2,
       "",
       "quenlith: --summary is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--jobs=2"},
       2,
       "",
       "quenlith: --jobs is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--picture=a.png"},
       2,
       "",
       "quenlith: --picture is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--height=458"},
       2,
       "",
       "quenlith: --height is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--scale=2"},
       2,
       "",
       "quenlith: --scale is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--pos-gain=0.5"},
       1,
       "",
       "quenlith: no X display to open: DISPLAY is not set.\n"
       "Start it from a desktop session, or under a virtual X server: xvfb-run -a quenlith\n"},
      {{"--vel-gain=1"},
       1,
       "",
       "quenlith: no X display to open: DISPLAY is not set.\n"
       "Start it from a desktop session, or under a virtual X server: xvfb-run -a quenlith\n"},
      {{"--accel-gain=1"},
       1,
       "",
       "quenlith: no X display to open: DISPLAY is not set.\n"
       "Start it from a desktop session, or under a virtual X server: xvfb-run -a quenlith\n"},
      {{"--car-mass=1000"},
       1,
       "",
       "quenlith: no X display to open: DISPLAY is not set.\n"
       "Start it from a desktop session, or under a virtual X server: xvfb-run -a quenlith\n"},
      {{"--ref-pos=100"},
       1,
       "",
       "quenlith: no X display to open: DISPLAY is not set.\n"
       "Start it from a desktop session, or under a virtual X server: xvfb-run -a quenlith\n"},
      {{"--initial-vel=50"},
       1,
       "",
       "quenlith: no X display to open: DISPLAY is not set.\n"
       "Start it from a desktop session, or under a virtual X server: xvfb-run -a quenlith\n"},
      {{"--accel-limit-gain=10"},
       1,
       "",
       "quenlith: no X display to open: DISPLAY is not set.\n"
       "Start it from a desktop session, or under a virtual X server: xvfb-run -a quenlith\n"},
      {{"--accel-limit-ref=-1"},
       1,
       "",
       "quenlith: no X display to open: DISPLAY is not set.\n"
       "Start it from a desktop session, or under a virtual X server: xvfb-run -a quenlith\n"},
      {{"--pos-gain=0.4175"},
       2,
       "",
       "quenlith: --pos-gain takes 0.125 to 1.000 in steps of 0.001, not '0.4175'\n"
       "Try 'quenlith --help'.\n"},
      {{"--car-mass=1", "--width=1"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--pos-gain=0.3:0.5:0.1"},
       2,
       "",
       "quenlith: --pos-gain takes one value for the window, not a range: '0.3:0.5:0.1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--width=1", "--output=x"},
       2,
       "",
       "quenlith: --width is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--accel-limit-ref=-1", "--width=1"},
       2,
       "",
       "quenlith: --width is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--width=0", "extra"},
       2,
       "",
       "quenlith: unexpected argument 'extra'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width=1"},
       0,
       "",
       "", false, 3052945, 0xfb710c691f68000du},
      {{"--sweep", "--width=2", "--sweeps=2"},
       0,
       "",
       "", false, 6106104, 0xdf11002a7d7a9340u},
      {{"--sweep", "--width", "1", "--pos-gain", "0.417", "--accel-limit-ref", "-3.7"},
       0,
       "",
       "", false, 3059306, 0x14ca6e48f3f24742u},
      {{"--sweep", "--width=1", "--pos-gain=0.125", "--vel-gain=7.5", "--accel-gain=0", "--car-mass=5000", "--ref-pos=75", "--initial-vel=150", "--accel-limit-gain=12.5", "--accel-limit-ref=-10"},
       0,
       "",
       "", false, 2561875, 0xc4e30402ff708798u},
      {{"--sweep", "--width=+1", "--sweeps=1.0", "--car-mass=+500.000"},
       0,
       "",
       "", false, 3042660, 0xde21b7e2b4dd8d48u},
      {{"--sweep", "--width=1"},
       1,
       "",
       "quenlith: cannot write the sweep to standard output\n", true},
      {{"--sweep", "--width=1", "--output=run.csv"},
       0,
       "",
       ""},
      {{"--sweep", "--width=1", "--output", "-"},
       0,
       "",
       ""},
      {{"--sweep", "--pos-gain=0.4175"},
       2,
       "",
       "quenlith: --pos-gain takes 0.125 to 1.000 in steps of 0.001, not '0.4175'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--pos-gain=0.124"},
       2,
       "",
       "quenlith: --pos-gain takes 0.125 to 1.000 in steps of 0.001, not '0.124'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--pos-gain=1.001"},
       2,
       "",
       "quenlith: --pos-gain takes 0.125 to 1.000 in steps of 0.001, not '1.001'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--pos-gain=.5"},
       0,
       "",
       "", false, 3030918, 0x62ef4c8f21171442u},
      {{"--sweep", "--pos-gain=5."},
       2,
       "",
       "quenlith: --pos-gain takes 0.125 to 1.000 in steps of 0.001, not '5.'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--pos-gain="},
       2,
       "",
       "quenlith: --pos-gain takes 0.125 to 1.000 in steps of 0.001, not ''\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--pos-gain= 0.4"},
       2,
       "",
       "quenlith: --pos-gain takes 0.125 to 1.000 in steps of 0.001, not ' 0.4'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--pos-gain=0,5"},
       2,
       "",
       "quenlith: --pos-gain takes 0.125 to 1.000 in steps of 0.001, not '0,5'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--pos-gain=4e-1"},
       2,
       "",
       "quenlith: --pos-gain takes 0.125 to 1.000 in steps of 0.001, not '4e-1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--vel-gain=-0.01"},
       2,
       "",
       "quenlith: --vel-gain takes 0.00 to 10.00 in steps of 0.01, not '-0.01'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--vel-gain=10.001"},
       2,
       "",
       "quenlith: --vel-gain takes 0.00 to 10.00 in steps of 0.01, not '10.001'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--accel-gain=0x10"},
       2,
       "",
       "quenlith: --accel-gain takes 0.00 to 10.00 in steps of 0.01, not '0x10'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--accel-gain=\xef\xbc\x95"},
       2,
       "",
       "quenlith: --accel-gain takes 0.00 to 10.00 in steps of 0.01, not '\xef\xbc\x95'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=2,000"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '2,000'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=499"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '499'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=5000.5"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '5000.5'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--ref-pos=74"},
       2,
       "",
       "quenlith: --ref-pos takes 75 to 175 in steps of 1, not '74'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--ref-pos=1000000000000"},
       2,
       "",
       "quenlith: --ref-pos takes 75 to 175 in steps of 1, not '1000000000000'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--initial-vel=151"},
       2,
       "",
       "quenlith: --initial-vel takes 0 to 150 in steps of 1, not '151'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--initial-vel=-1"},
       2,
       "",
       "quenlith: --initial-vel takes 0 to 150 in steps of 1, not '-1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--accel-limit-gain=100.1"},
       2,
       "",
       "quenlith: --accel-limit-gain takes 0.0 to 100.0 in steps of 0.1, not '100.1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--accel-limit-gain=nan"},
       2,
       "",
       "quenlith: --accel-limit-gain takes 0.0 to 100.0 in steps of 0.1, not 'nan'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--accel-limit-ref=3.7"},
       2,
       "",
       "quenlith: --accel-limit-ref takes -10.0 to 0.0 in steps of 0.1, not '3.7'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--accel-limit-ref=-10.1"},
       2,
       "",
       "quenlith: --accel-limit-ref takes -10.0 to 0.0 in steps of 0.1, not '-10.1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--accel-limit-ref=--1"},
       2,
       "",
       "quenlith: --accel-limit-ref takes -10.0 to 0.0 in steps of 0.1, not '--1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--pos-gain=2", "--car-mass=1"},
       2,
       "",
       "quenlith: --pos-gain takes 0.125 to 1.000 in steps of 0.001, not '2'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=1", "--width=0"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width=0", "--sweeps=0"},
       2,
       "",
       "quenlith: --width takes a whole number of pixels from 1 to 16384, not '0'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width=0"},
       2,
       "",
       "quenlith: --width takes a whole number of pixels from 1 to 16384, not '0'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width=16385"},
       2,
       "",
       "quenlith: --width takes a whole number of pixels from 1 to 16384, not '16385'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width=abc"},
       2,
       "",
       "quenlith: --width takes a whole number of pixels from 1 to 16384, not 'abc'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width="},
       2,
       "",
       "quenlith: --width takes a whole number of pixels from 1 to 16384, not ''\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width=1.5"},
       2,
       "",
       "quenlith: --width takes a whole number of pixels from 1 to 16384, not '1.5'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width=-1"},
       2,
       "",
       "quenlith: --width takes a whole number of pixels from 1 to 16384, not '-1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width= 100"},
       2,
       "",
       "quenlith: --width takes a whole number of pixels from 1 to 16384, not ' 100'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width=1=2"},
       2,
       "",
       "quenlith: --width takes a whole number of pixels from 1 to 16384, not '1=2'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--sweeps=0"},
       2,
       "",
       "quenlith: --sweeps takes a whole number from 1 to 1000000000, not '0'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--sweeps=1000000001"},
       2,
       "",
       "quenlith: --sweeps takes a whole number from 1 to 1000000000, not '1000000001'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--sweeps=two"},
       2,
       "",
       "quenlith: --sweeps takes a whole number from 1 to 1000000000, not 'two'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--sweeps="},
       2,
       "",
       "quenlith: --sweeps takes a whole number from 1 to 1000000000, not ''\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--sweeps=3 "},
       2,
       "",
       "quenlith: --sweeps takes a whole number from 1 to 1000000000, not '3 '\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--sweeps=0", "--output="},
       2,
       "",
       "quenlith: --sweeps takes a whole number from 1 to 1000000000, not '0'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--output="},
       2,
       "",
       "quenlith: --output takes the name of a file, not ''\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--output", ""},
       2,
       "",
       "quenlith: --output takes the name of a file, not ''\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width=1", "--output=missing/run.csv"},
       1,
       "",
       "quenlith: cannot write 'missing/run.csv': No such file or directory\n"},
      {{"--sweep", "--width=1", "--output=."},
       1,
       "",
       "quenlith: cannot write '.': it is a folder\n"},
      {{"--sweep", "--width=1", "--output=\x01\x1b[31m/run.csv"},
       1,
       "",
       "quenlith: cannot write '\\x01\\x1b[31m/run.csv': No such file or directory\n"},
      {{"--sweep", "--summary", "--width=1"},
       0,
       "sweep,pos-gain,vel-gain,accel-gain,car-mass,ref-pos,initial-vel,accel-limit-gain,accel-limit-ref,StopTime_s,StopPos,StopError,PeakDecel,PeakDecelTime_s,OverLimit_s,FinalPos,BrakeStartTick,BrakeStartPos,CreepStartTick,CreepStartPos\n"
       "1,0.400,10.00,10.00,2000,140,100,50.0,-5.0,24.609,139.99750011161052,-0.0024998883894795654,5.7680938994719835,4.812,3.666,139.99795377066638,1031,80.24446495429474,2321,132.71749458595977\n",
       ""},
      {{"--sweep", "--summary", "--summary", "--width=1", "--sweeps=3"},
       0,
       "sweep,pos-gain,vel-gain,accel-gain,car-mass,ref-pos,initial-vel,accel-limit-gain,accel-limit-ref,StopTime_s,StopPos,StopError,PeakDecel,PeakDecelTime_s,OverLimit_s,FinalPos,BrakeStartTick,BrakeStartPos,CreepStartTick,CreepStartPos\n"
       "1,0.400,10.00,10.00,2000,140,100,50.0,-5.0,24.609,139.99750011161052,-0.0024998883894795654,5.7680938994719835,4.812,3.666,139.99795377066638,1031,80.24446495429474,2321,132.71749458595977\n"
       "2,0.400,10.00,10.00,2000,140,100,50.0,-5.0,24.609,139.9975001372643,-0.002499862735703573,5.768097012426251,4.812,3.666,139.9979537963233,1031,80.2445384644128,2321,132.7175333014418\n"
       "3,0.400,10.00,10.00,2000,140,100,50.0,-5.0,24.609,139.9975001372643,-0.002499862735703573,5.768097012426251,4.812,3.666,139.9979537963233,1031,80.2445384644128,2321,132.7175333014418\n",
       ""},
      {{"--sweep", "--summary", "--width=1", "--initial-vel=0"},
       0,
       "sweep,pos-gain,vel-gain,accel-gain,car-mass,ref-pos,initial-vel,accel-limit-gain,accel-limit-ref,StopTime_s,StopPos,StopError,PeakDecel,PeakDecelTime_s,OverLimit_s,FinalPos,BrakeStartTick,BrakeStartPos,CreepStartTick,CreepStartPos\n"
       "1,0.400,10.00,10.00,2000,140,0,50.0,-5.0,0.003,0,-140,-0.008560099395570755,0.219,0,0.0007739951946934751,,,,\n",
       ""},
      {{"--sweep", "--summary", "--width=1", "--pos-gain=0.3:0.5:0.1", "--jobs=2"},
       0,
       "sweep,pos-gain,vel-gain,accel-gain,car-mass,ref-pos,initial-vel,accel-limit-gain,accel-limit-ref,StopTime_s,StopPos,StopError,PeakDecel,PeakDecelTime_s,OverLimit_s,FinalPos,BrakeStartTick,BrakeStartPos,CreepStartTick,CreepStartPos\n"
       "1,0.300,10.00,10.00,2000,140,100,50.0,-5.0,32.61,139.99660336851724,-0.003396631482758039,5.336586100499608,3.522,2.865,139.99695429852525,721,57.268863848099706,1761,110.51031681829065\n"
       "1,0.400,10.00,10.00,2000,140,100,50.0,-5.0,24.609,139.99750011161052,-0.0024998883894795654,5.7680938994719835,4.812,3.666,139.99795377066638,1031,80.24446495429474,2321,132.71749458595977\n"
       "1,0.500,10.00,10.00,2000,140,100,50.0,-5.0,7.716,141.29972580654618,1.2997258065461779,6.2185440037709725,5.502,4.014,141.3002638365979,1221,93.8649009888774,2581,141.2996277581665\n",
       ""},
      {{"--sweep", "--summary", "--width=1", "--ref-pos=75:175:60", "--accel-limit-ref=-10:-9:0.5"},
       0,
       "sweep,pos-gain,vel-gain,accel-gain,car-mass,ref-pos,initial-vel,accel-limit-gain,accel-limit-ref,StopTime_s,StopPos,StopError,PeakDecel,PeakDecelTime_s,OverLimit_s,FinalPos,BrakeStartTick,BrakeStartPos,CreepStartTick,CreepStartPos\n"
       "1,0.400,10.00,10.00,2000,75,100,50.0,-10.0,23.283,74.99749494463582,-0.002505055364181885,10.062425797406826,0.423,0.255,74.99796562926633,91,7.5377000784327315,1121,56.27845588534365\n"
       "1,0.400,10.00,10.00,2000,75,100,50.0,-9.5,23.28,74.99749613278945,-0.0025038672105495152,9.608877588835389,0.396,0.567,74.99796685608257,91,7.5377000784327315,1121,56.306356877013926\n"
       "1,0.400,10.00,10.00,2000,75,100,50.0,-9.0,23.271,74.99749741848913,-0.002502581510867685,9.14917370798192,0.378,0.888,74.99796825749814,91,7.5377000784327315,1111,56.14778120081685\n"
       "1,0.400,10.00,10.00,2000,135,100,50.0,-10.0,25.608,134.9975001825486,-0.0024998174513939375,9.283289373454911,3.093,0,134.99794101418814,961,75.13859095939404,1891,116.18203947385275\n"
       "1,0.400,10.00,10.00,2000,135,100,50.0,-9.5,25.608,134.9975001825486,-0.0024998174513939375,9.283289373454911,3.093,0,134.99794101418814,961,75.13859095939404,1891,116.18203947385275\n"
       "1,0.400,10.00,10.00,2000,135,100,50.0,-9.0,25.605,134.9974948615016,-0.0025051384984067226,9.045324461790432,3.033,0.189,134.9979357310266,961,75.13859095939404,1891,116.18467653071083\n",
       ""},
      {{"--sweep", "--summary", "--width=1", "--accel-limit-ref=-10:-9:0.5", "--ref-pos=75:175:60", "--jobs=1"},
       0,
       "sweep,pos-gain,vel-gain,accel-gain,car-mass,ref-pos,initial-vel,accel-limit-gain,accel-limit-ref,StopTime_s,StopPos,StopError,PeakDecel,PeakDecelTime_s,OverLimit_s,FinalPos,BrakeStartTick,BrakeStartPos,CreepStartTick,CreepStartPos\n"
       "1,0.400,10.00,10.00,2000,75,100,50.0,-10.0,23.283,74.99749494463582,-0.002505055364181885,10.062425797406826,0.423,0.255,74.99796562926633,91,7.5377000784327315,1121,56.27845588534365\n"
       "1,0.400,10.00,10.00,2000,75,100,50.0,-9.5,23.28,74.99749613278945,-0.0025038672105495152,9.608877588835389,0.396,0.567,74.99796685608257,91,7.5377000784327315,1121,56.306356877013926\n"
       "1,0.400,10.00,10.00,2000,75,100,50.0,-9.0,23.271,74.99749741848913,-0.002502581510867685,9.14917370798192,0.378,0.888,74.99796825749814,91,7.5377000784327315,1111,56.14778120081685\n"
       "1,0.400,10.00,10.00,2000,135,100,50.0,-10.0,25.608,134.9975001825486,-0.0024998174513939375,9.283289373454911,3.093,0,134.99794101418814,961,75.13859095939404,1891,116.18203947385275\n"
       "1,0.400,10.00,10.00,2000,135,100,50.0,-9.5,25.608,134.9975001825486,-0.0024998174513939375,9.283289373454911,3.093,0,134.99794101418814,961,75.13859095939404,1891,116.18203947385275\n"
       "1,0.400,10.00,10.00,2000,135,100,50.0,-9.0,25.605,134.9974948615016,-0.0025051384984067226,9.045324461790432,3.033,0.189,134.9979357310266,961,75.13859095939404,1891,116.18467653071083\n",
       ""},
      {{"--sweep", "--summary", "--width=1", "--car-mass=1000:1000:1000000"},
       0,
       "sweep,pos-gain,vel-gain,accel-gain,car-mass,ref-pos,initial-vel,accel-limit-gain,accel-limit-ref,StopTime_s,StopPos,StopError,PeakDecel,PeakDecelTime_s,OverLimit_s,FinalPos,BrakeStartTick,BrakeStartPos,CreepStartTick,CreepStartPos\n"
       "1,0.400,10.00,10.00,1000,140,100,50.0,-5.0,24.651,139.9963342903256,-0.0036657096744079354,5.763388063530207,4.809,3.672,139.9965678266442,1041,80.9685571948702,1061,82.4042044575887\n",
       ""},
      {{"--sweep", "--summary", "--width=1"},
       1,
       "",
       "quenlith: cannot write the sweep to standard output\n", true},
      {{"--sweep", "--summary", "--width=1", "--pos-gain=0.3:0.5:0.1"},
       1,
       "",
       "quenlith: cannot write the sweep to standard output\n", true},
      {{"--sweep", "--pos-gain=0.3:0.5:0.1"},
       2,
       "",
       "quenlith: --pos-gain takes a range FROM:TO:STEP only with --summary, not '0.3:0.5:0.1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--pos-gain=0.5:0.3:0.1"},
       2,
       "",
       "quenlith: --pos-gain's range FROM:TO:STEP goes up from FROM to TO, not down: '0.5:0.3:0.1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--pos-gain=0.3:0.5:0.0005"},
       2,
       "",
       "quenlith: --pos-gain's range takes a STEP that is a whole number of its steps of 0.001, more than 0, not '0.0005'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--pos-gain=0.3:0.5:0"},
       2,
       "",
       "quenlith: --pos-gain's range takes a STEP that is a whole number of its steps of 0.001, more than 0, not '0'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--pos-gain=0.3:0.5:-0.1"},
       2,
       "",
       "quenlith: --pos-gain's range takes a STEP that is a whole number of its steps of 0.001, more than 0, not '-0.1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--pos-gain=0.3:0.5:"},
       2,
       "",
       "quenlith: --pos-gain's range takes a STEP that is a whole number of its steps of 0.001, more than 0, not ''\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--pos-gain=0.1:0.5:0.1"},
       2,
       "",
       "quenlith: --pos-gain takes FROM:TO:STEP with FROM and TO from 0.125 to 1.000 in steps of 0.001, not '0.1:0.5:0.1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--pos-gain=0.3:1.1:0.1"},
       2,
       "",
       "quenlith: --pos-gain takes FROM:TO:STEP with FROM and TO from 0.125 to 1.000 in steps of 0.001, not '0.3:1.1:0.1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--pos-gain=0.3:0.5"},
       2,
       "",
       "quenlith: --pos-gain takes FROM:TO:STEP with FROM and TO from 0.125 to 1.000 in steps of 0.001, not '0.3:0.5'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--pos-gain=0.3:0.5:0.1:0.1"},
       2,
       "",
       "quenlith: --pos-gain takes FROM:TO:STEP with FROM and TO from 0.125 to 1.000 in steps of 0.001, not '0.3:0.5:0.1:0.1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--pos-gain=::"},
       2,
       "",
       "quenlith: --pos-gain takes FROM:TO:STEP with FROM and TO from 0.125 to 1.000 in steps of 0.001, not '::'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--accel-limit-ref=-9:-10:0.1"},
       2,
       "",
       "quenlith: --accel-limit-ref's range FROM:TO:STEP goes up from FROM to TO, not down: '-9:-10:0.1'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--car-mass=500:5000:1", "--car-mass=600"},
       2,
       "",
       "quenlith: --car-mass is given more than once; give it once\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--jobs=2"},
       2,
       "",
       "quenlith: --jobs is a setting of --study and of --sweep --summary\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--jobs=0"},
       2,
       "",
       "quenlith: --jobs takes a whole number from 1 to 4096, not '0'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--jobs=4097"},
       2,
       "",
       "quenlith: --jobs takes a whole number from 1 to 4096, not '4097'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--jobs=two"},
       2,
       "",
       "quenlith: --jobs takes a whole number from 1 to 4096, not 'two'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--study=x.csv"},
       2,
       "",
       "quenlith: --sweep and --study are two kinds of run; give one\n"
       "Try 'quenlith --help'.\n"},
      {{"--study=x.csv", "--sweep"},
       2,
       "",
       "quenlith: --sweep and --study are two kinds of run; give one\n"
       "Try 'quenlith --help'.\n"},
      {{"--study=x.csv", "--pos-gain=0.3"},
       2,
       "",
       "quenlith: --pos-gain is a column of the study's file, not an option with --study\n"
       "Try 'quenlith --help'.\n"},
      {{"--study=x.csv", "--picture=a.png"},
       2,
       "",
       "quenlith: --picture is a setting of --sweep, not of --study\n"
       "Try 'quenlith --help'.\n"},
      {{"--study=x.csv", "--jobs=0"},
       2,
       "",
       "quenlith: --jobs takes a whole number from 1 to 4096, not '0'\n"
       "Try 'quenlith --help'.\n"},
      {{"--study=missing.csv"},
       1,
       "",
       "quenlith: cannot read 'missing.csv': No such file or directory\n"},
      {{"--study=-"},
       2,
       "",
       "quenlith: standard input:1: no header: the first line names the settings, as pos-gain,vel-gain,...\n"},
      {{"--study="},
       2,
       "",
       "quenlith: --study takes the name of a file, or '-', not ''\n"
       "Try 'quenlith --help'.\n"},
      {{"--study"},
       2,
       "",
       "quenlith: Missing value after '--study'.\n"
       "Try 'quenlith --help'.\n"},
      {{"--study=a", "--study=b"},
       2,
       "",
       "quenlith: --study is given more than once; give it once\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--height=500"},
       2,
       "",
       "quenlith: --height is a setting of --picture\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--scale=2"},
       2,
       "",
       "quenlith: --scale is a setting of --picture\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--picture=a.jpg"},
       2,
       "",
       "quenlith: --picture takes the name of a .png, .svg or .pdf file, not 'a.jpg'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--picture=.png"},
       2,
       "",
       "quenlith: --picture takes the name of a .png, .svg or .pdf file, not '.png'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--picture="},
       2,
       "",
       "quenlith: --picture takes the name of a .png, .svg or .pdf file, not ''\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--picture=a.png", "--height=0"},
       2,
       "",
       "quenlith: --height takes a whole number of pixels from 1 to 16384, not '0'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--picture=a.png", "--height=16385"},
       2,
       "",
       "quenlith: --height takes a whole number of pixels from 1 to 16384, not '16385'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--picture=a.png", "--scale=0.5"},
       2,
       "",
       "quenlith: --scale takes a decimal number from 1 up, of at most nine decimals, not '0.5'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--picture=a.png", "--scale=2,5"},
       2,
       "",
       "quenlith: --scale takes a decimal number from 1 up, of at most nine decimals, not '2,5'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--picture=a.png", "--scale=12.8001"},
       2,
       "",
       "quenlith: --scale '12.8001' makes the 1280 x 458 picture more than 16384 device pixels on a side\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--picture=a.png", "--width=16384", "--scale=1.000000001"},
       2,
       "",
       "quenlith: --scale '1.000000001' makes the 16384 x 458 picture more than 16384 device pixels on a side\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--picture=a.png", "--width=1", "--height=16384", "--scale=1.5"},
       2,
       "",
       "quenlith: --scale '1.5' makes the 1 x 16384 picture more than 16384 device pixels on a side\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--summary", "--picture=a.png", "--pos-gain=0.3:0.5:0.1"},
       2,
       "",
       "quenlith: --picture draws one run's sweep, not a range's\n"
       "Try 'quenlith --help'.\n"},
      {{"--\x07"},
       2,
       "",
       "quenlith: Unknown option '\\x07'\n"
       "Try 'quenlith --help'.\n"},
      {{"a\tb"},
       2,
       "",
       "quenlith: unexpected argument 'a\\x09b'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=\x1b[31m"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '\\x1b[31m'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=\x7f"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '\\x7f'\n"
       "Try 'quenlith --help'.\n"},
      {{"--\xff"},
       2,
       "",
       "quenlith: Unknown option '\xef\xbf\xbd'\n"
       "Try 'quenlith --help'.\n"},
      {{"\xff"},
       2,
       "",
       "quenlith: unexpected argument '\xef\xbf\xbd'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=\xff"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '\xef\xbf\xbd'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=a\xc3"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not 'a\xef\xbf\xbd'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=\xe2\x82x"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '\xef\xbf\xbd\xef\xbf\xbdx'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=\xc0\x80"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '\xef\xbf\xbd\xef\xbf\xbd'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=\xed\xa0\x80"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=\xf4\x90\x80\x80"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=\xf0\x9f\x98"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=\xf0\x9f\x98\x80"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '\xf0\x9f\x98\x80'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width=1", "--output=missing/\xff"},
       1,
       "",
       "quenlith: cannot write 'missing/\xef\xbf\xbd': No such file or directory\n"},
      {{"--sweep", "--car-mass=\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9...'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass=\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd...'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--car-mass", std::string(100000, '9')},
       2,
       "",
       "quenlith: --car-mass takes 500 to 5000 in steps of 1, not '9999999999999999999999999999999999999999...'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--width", std::string(100000, '9')},
       2,
       "",
       "quenlith: --width takes a whole number of pixels from 1 to 16384, not '9999999999999999999999999999999999999999...'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", std::string("--sweeps=") + std::string(100000, '9')},
       2,
       "",
       "quenlith: --sweeps takes a whole number from 1 to 1000000000, not '9999999999999999999999999999999999999999...'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", std::string("--") + std::string(100000, '9')},
       2,
       "",
       "quenlith: Unknown option '9999999999999999999999999999999999999999...'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", std::string(100000, '9')},
       2,
       "",
       "quenlith: unexpected argument '9999999999999999999999999999999999999999...'\n"
       "Try 'quenlith --help'.\n"},
      {{std::string("--") + std::string(100000, '9') + std::string("=1")},
       2,
       "",
       "quenlith: Unknown option '9999999999999999999999999999999999999999...'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", std::string("--output=missing/") + std::string(100000, '9')},
       1,
       "",
       "quenlith: cannot write 'missing/99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999...': File name too long\n"},
  };
  // The summary rows above also fix how ranges expand. TO is included when a step lands on it:
  // 0.3:0.5:0.1 gives 0.3, 0.4 and 0.5. Otherwise the range stops short: 75:175:60 gives 75 and
  // 135, since 195 is past the end. With -10:-9:0.5 beside it that makes 2 x 3 = 6 lines, with
  // --ref-pos changing slowest whichever option is typed first, and whatever --jobs is. For
  // --scale the limit is on the product: 1280 x 12.8 = 16384 just fits, so 12.8001 is refused. The
  // last rows show long arguments cut short with '...', while a file name that can't be written is
  // quoted whole.
  return Rows;
}

}  // namespace quenlith::testing
