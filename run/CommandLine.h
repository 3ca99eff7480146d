#pragma once
// The program's command line, read without Qt: --help, --version and --sweep are answered by a
// process that never loads it, and anything else is refused before a window system is touched.
// The rules are those the program has always had: long options with one dash or two, a value
// joined by '=' or as the next argument, "--" ending the options, a byte-order mark that
// starts an argument dropped, and a text that is not UTF-8 shown as Qt shows it, each byte
// that starts no character as U+FFFD.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Study.h"
#include "Sweep.h"
#include "WriteOut.h"

namespace quenlith {

// --picture: the last sweep's picture, drawn by the window's module with no display.
struct PictureSettings {
  std::string Path;                 // as given, byte for byte; its suffix names the type
  int Height = NormalClientHeight;  // the client area's, in logical pixels
  double Scale = 1;                 // device pixels to one logical pixel
};

// What a command line asks of the program.
struct CommandLineRequest {
  enum class Kind { Window, Help, Version, Refusal, Sweep, Study };
  Kind What = Kind::Window;
  // Help and Version: the text for standard output. Refusal: what is wrong, in words.
  std::string Text;
  // Sweep: its settings, and the file named by --output as it was given (standard output if
  // none).
  // Made only for a sweep: a process that starts the window builds nothing polymorphic before
  // it has checked its descriptors (a sanitizer's check of one opens a pipe, which a process
  // short of descriptors cannot).
  std::optional<SweepRunSettings> Run;
  std::optional<std::string> Path;
  // Sweep with --picture: the module draws the last sweep's picture there.
  std::optional<PictureSettings> Picture;
  // Study: the file its runs are read from, as given ("-": standard input).
  std::optional<std::string> Study;
  // Sweep with --summary: the settings given as ranges FROM:TO:STEP, in --help's order; every
  // combination of them is a run.
  std::vector<SettingSpan> Grid;
  // Study and grid: how many runs at once; 0 for as many as the processors this process may use.
  int Jobs = 0;
  // Window: the sliders it opens at, the layout's defaults where no setting was given (the
  // settings given are in Run's panel too, for a sweep).
  std::array<int, SliderCount> Positions = [] {
    std::array<int, SliderCount> p{};
    for (std::size_t s = 0; s < SliderCount; ++s) p[s] = LayoutOf(static_cast<Slider>(s)).Default;
    return p;
  }();
};

// The arguments after the program's name, read.
CommandLineRequest ReadCommandLine(const std::vector<std::string>& arguments);

// What --help prints.
std::string CommandLineHelp();

// `text` with every byte that does not start a well-formed UTF-8 character (or belongs to one
// that is cut short, overlong, a surrogate or past U+10FFFF) replaced by U+FFFD: the text Qt
// made of an argument, which the refusals quote.
std::string ShownText(std::string_view text);

// Reads the arguments and does what they ask short of Qt: prints the help, the version or the
// refusal, or runs the sweeps or the study (telling `partWatch`, if any, of a file written
// beside the target). Empty: what is left needs the window's module (the window, or a sweep's
// picture), and `left` holds the request. Otherwise the exit code to end with.
std::optional<int> HandleCommandLine(int argc, char* argv[], CommandLineRequest& left, PartWatch* partWatch = nullptr);

}  // namespace quenlith
