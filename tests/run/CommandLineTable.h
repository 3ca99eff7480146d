#pragma once
// What the program prints and how it ends for each command line, as the program whose
// command line Qt's parser read printed it; written by scripts/capture-command-line.py.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quenlith::testing {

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
    "  --output <file>             With --sweep: write the CSV to <file> instead of\n"
    "                              standard output.\n"
    "  --width <pixels>            With --sweep: the chart's width in pixels, which\n"
    "                              sets the sweep's length (default 1280: 20480\n"
    "                              ticks; 1 to 16384).\n"
    "  --sweeps <n>                With --sweep: run <n> sweeps back to back, as the\n"
    "                              window does (default 1).\n"
    "  --pos-gain <value>          With --sweep: Pos Gain, 0.125 to 1.000 (default\n"
    "                              0.400).\n"
    "  --vel-gain <value>          With --sweep: Vel Gain, 0.00 to 10.00 (default\n"
    "                              10.00).\n"
    "  --accel-gain <value>        With --sweep: Accel Gain, 0.00 to 10.00 (default\n"
    "                              10.00).\n"
    "  --car-mass <value>          With --sweep: Car Mass, 500 to 5000 (default\n"
    "                              2000).\n"
    "  --ref-pos <value>           With --sweep: Ref Pos, 75 to 175 (default 140).\n"
    "  --initial-vel <value>       With --sweep: Initial Vel, 0 to 150 (default\n"
    "                              100).\n"
    "  --accel-limit-gain <value>  With --sweep: Accel Limit Gain, 0.0 to 100.0\n"
    "                              (default 50.0).\n"
    "  --accel-limit-ref <value>   With --sweep: Accel Limit Ref, -10.0 to 0.0\n"
    "                              (default -5.0).\n";

struct CommandLineRow {
  std::vector<std::string> Arguments;
  int ExitCode;
  // The text on standard output, or for a sweep's CSV its length and its FNV-1a hash.
  std::string_view Out;
  std::string_view Errors;
  // Standard output closed before the program starts.
  bool OutClosed = false;
  std::size_t OutSize = 0;
  std::uint64_t OutHash = 0;
};

inline const std::vector<CommandLineRow>& CommandLineRows() {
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
      {{"--pos-gain=0.5"},
       2,
       "",
       "quenlith: --pos-gain is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--vel-gain=1"},
       2,
       "",
       "quenlith: --vel-gain is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--accel-gain=1"},
       2,
       "",
       "quenlith: --accel-gain is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--car-mass=1000"},
       2,
       "",
       "quenlith: --car-mass is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--ref-pos=100"},
       2,
       "",
       "quenlith: --ref-pos is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--initial-vel=50"},
       2,
       "",
       "quenlith: --initial-vel is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--accel-limit-gain=10"},
       2,
       "",
       "quenlith: --accel-limit-gain is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--accel-limit-ref=-1"},
       2,
       "",
       "quenlith: --accel-limit-ref is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--width=1", "--output=x"},
       2,
       "",
       "quenlith: --width is a setting of --sweep\n"
       "Try 'quenlith --help'.\n"},
      {{"--accel-limit-ref=-1", "--width=1"},
       2,
       "",
       "quenlith: --accel-limit-ref is a setting of --sweep\n"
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
       "quenlith: --sweeps takes a whole number from 1 to 1000, not '0'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--sweeps=1001"},
       2,
       "",
       "quenlith: --sweeps takes a whole number from 1 to 1000, not '1001'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--sweeps=two"},
       2,
       "",
       "quenlith: --sweeps takes a whole number from 1 to 1000, not 'two'\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--sweeps="},
       2,
       "",
       "quenlith: --sweeps takes a whole number from 1 to 1000, not ''\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--sweeps=3 "},
       2,
       "",
       "quenlith: --sweeps takes a whole number from 1 to 1000, not '3 '\n"
       "Try 'quenlith --help'.\n"},
      {{"--sweep", "--sweeps=0", "--output="},
       2,
       "",
       "quenlith: --sweeps takes a whole number from 1 to 1000, not '0'\n"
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
       "quenlith: --sweeps takes a whole number from 1 to 1000, not '9999999999999999999999999999999999999999...'\n"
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
  return Rows;
}

}  // namespace quenlith::testing
