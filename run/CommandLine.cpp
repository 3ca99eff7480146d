#include "CommandLine.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "Display.h"
#include "SliderSettings.h"
#include "WriteOut.h"

namespace quenlith {

namespace {

// Sweeps run back to back from the command line: enough for any study, and short of filling a
// disk by a slip of the keyboard (a default sweep is about 3 MB of CSV).
constexpr int MostSweeps = 1000;

constexpr std::string_view Description =
    "An interactive simulation of a car that a cascaded controller brakes to a stop at a chosen distance. Eight "
    "sliders set the controller, the car and the target while it runs; a button switches between real time and "
    "fast time.";

struct Option {
  std::vector<std::string> Names;  // without their dashes, a one-letter one first
  std::string ValueName;           // empty for a flag
  std::string Default;             // its value when it is not given
  std::string Help;
};

// The options, in the order --help lists them; the sliders' settings last, as SliderSettings
// orders them.
enum : std::size_t { HelpOption, VersionOption, SweepOption, OutputOption, WidthOption, SweepsOption, FirstSetting };

// `pattern` with %1, %2, ... replaced by the values in order. The patterns stay whole texts in
// the program, where a concatenation of short pieces would be compiled into immediate operands.
std::string Filled(std::string_view pattern, const std::vector<std::string>& values) {
  std::string Text;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const std::size_t Index = i + 1 < pattern.size() ? static_cast<std::size_t>(pattern[i + 1] - '1') : values.size();
    if (pattern[i] == '%' && Index < values.size()) {
      Text.append(values[Index]);
      ++i;
    } else {
      Text.push_back(pattern[i]);
    }
  }
  return Text;
}

const std::vector<Option>& Options() {
  static const std::vector<Option> List = [] {
    std::vector<Option> o{
        {{"h", "help"}, "", "", "Show this help and exit."},
        {{"v", "version"}, "", "", "Show the version and exit."},
        {{"sweep"},
         "",
         "",
         "Run the first sweep the window would run, with no window, and write its numbers as CSV, one line per tick."},
        {{"output"}, "file", "", "With --sweep: write the CSV to <file> instead of standard output."},
        {{"width"},
         "pixels",
         "1280",
         Filled("With --sweep: the chart's width in pixels, which sets the sweep's length (default 1280: 20480 ticks; "
                "%1 to %2).",
                {std::to_string(NarrowestChart), std::to_string(WidestChart)})},
        {{"sweeps"}, "n", "1", "With --sweep: run <n> sweeps back to back, as the window does (default 1)."},
    };
    for (const SliderSetting& s : SliderSettings)
      o.push_back(
          {{std::string(s.Option)},
           "value",
           "",
           Filled("With --sweep: %1, %2 (default %3).", {std::string(detail::LabelName(s.Control)), SettingRange(s),
                                                         SettingText(s, LayoutOf(s.Control).Default)})});
    return o;
  }();
  return List;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One option's lines of the help: its names in a column `nameWidth` wide, and its description
// wrapped to end by column 79, as Qt's parser has always laid them out.
std::string HelpLines(std::string_view names, int nameWidth, std::string_view text) {
  const int Max = 79 - (2 + nameWidth + 1);
  const int Length = static_cast<int>(text.size());
  std::string Lines;
  std::size_t NameAt = 0;
  int LineStart = 0, LastBreakable = -1, Column = 0;
  for (int i = 0; i < Length; ++i) {
    ++Column;
    const char c = text[static_cast<std::size_t>(i)];
    if (IsSpace(c)) LastBreakable = i;
    int BreakAt = -1, NextLineStart = -1;
    if (Column > Max && LastBreakable != -1) {
      BreakAt = LastBreakable;
      NextLineStart = LastBreakable + 1;
    } else if ((Column > Max - 1 && LastBreakable == -1) || i == Length - 1) {
      BreakAt = i + 1;
      NextLineStart = BreakAt;
    } else if (c == '\n') {
      BreakAt = i;
      NextLineStart = i + 1;
    }
    if (BreakAt == -1) continue;
    std::string Name(names.substr(std::min(NameAt, names.size()), static_cast<std::size_t>(nameWidth)));
    NameAt += Name.size();
    Name.resize(static_cast<std::size_t>(nameWidth), ' ');
    Lines.append("  ").append(Name).append(" ");
    Lines.append(text.substr(static_cast<std::size_t>(LineStart), static_cast<std::size_t>(BreakAt - LineStart)));
    Lines.push_back('\n');
    Column = 0;
    LastBreakable = -1;
    LineStart = NextLineStart;
    if (LineStart < Length && IsSpace(text[static_cast<std::size_t>(LineStart)])) ++LineStart;
    // The character where the line starts is not counted: that is how the column has always
    // been laid out, and the help's every line stays as it was.
    i = LineStart;
  }
  while (NameAt < names.size()) {
    Lines.append("  ").append(names.substr(NameAt, static_cast<std::size_t>(nameWidth))).push_back('\n');
    NameAt += static_cast<std::size_t>(nameWidth);
  }
  return Lines;
}

// The options found, as Qt's parser gathers them: every error is noted and parsing goes on,
// the last such error being the one told (an unknown option outranks it).
struct Parsed {
  std::vector<std::string> Given;  // the names of the options found, in order
  std::vector<std::vector<std::string>> Values;
  std::vector<std::string> Unknown;
  std::vector<std::string> Positional;
  std::string Error;
  bool Failed = false;

  bool IsSet(std::size_t option) const {
    return std::any_of(Given.begin(), Given.end(), [option](const std::string& name) {
      const std::vector<std::string>& Names = Options()[option].Names;
      return std::find(Names.begin(), Names.end(), name) != Names.end();
    });
  }
  // The last value given, else the default.
  const std::string& Value(std::size_t option) const {
    return Values[option].empty() ? Options()[option].Default : Values[option].back();
  }
};

std::optional<std::size_t> OptionNamed(std::string_view name) {
  const std::vector<Option>& List = Options();
  for (std::size_t i = 0; i < List.size(); ++i)
    if (std::find(List[i].Names.begin(), List[i].Names.end(), name) != List[i].Names.end()) return i;
  return std::nullopt;
}

Parsed Parse(const std::vector<std::string>& arguments) {
  Parsed p;
  p.Values.resize(Options().size());
  bool OnlyPositional = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& Argument = arguments[i];
    const bool Long = Argument.starts_with("--");
    if (OnlyPositional || !Argument.starts_with('-') || Argument == "-") {
      p.Positional.push_back(Argument);
      continue;
    }
    if (Argument == "--") {
      OnlyPositional = true;
      continue;
    }
    // One dash or two alike: a word after a single dash is a long option's name.
    const std::string_view Rest = std::string_view(Argument).substr(Long ? 2 : 1);
    const std::string Name(Rest.substr(0, Rest.find('=')));
    const std::optional<std::size_t> Found = OptionNamed(Name);
    if (!Found) {
      p.Unknown.push_back(Name);
      p.Failed = true;
      continue;
    }
    p.Given.push_back(Name);
    const std::size_t Assign = Argument.find('=');
    if (!Options()[*Found].ValueName.empty()) {
      if (Assign != std::string::npos) {
        p.Values[*Found].push_back(Argument.substr(Assign + 1));
      } else if (i + 1 < arguments.size()) {
        p.Values[*Found].push_back(arguments[++i]);
      } else {
        p.Error = "Missing value after '" + Argument + "'.";
        p.Failed = true;
      }
    } else if (Assign != std::string::npos) {
      p.Error = "Unexpected value after '" + Argument.substr(0, Assign) + "'.";
      p.Failed = true;
    }
  }
  return p;
}

CommandLineRequest Refusal(std::string why) {
  CommandLineRequest Request;
  Request.What = CommandLineRequest::Kind::Refusal;
  Request.Text = std::move(why);
  return Request;
}

// An argument quoted for a refusal, as it was shown, cut short.
std::string Quote(std::string_view text, std::size_t longest = 40) { return Quoted(ShownText(text), longest); }

// The sweeps to standard output, or written to `path` as any result is kept.
int WriteSweeps(const SweepRunSettings& settings, const std::optional<std::string>& path, PartWatch* partWatch) {
  if (!path) {
    const bool Written = RunSweeps(settings, [](std::string_view text) {
      return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    });
    if (Written && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "quenlith: cannot write the sweep to standard output\n");
    return 1;
  }
  const std::string Failed = WriteOut(
      *path, [&settings](const TextSink& sink) { return RunSweeps(settings, sink); }, nullptr, partWatch);
  if (Failed.empty()) return 0;
  std::fprintf(stderr, "quenlith: cannot write %s: %s\n", Quote(*path, PATH_MAX).c_str(), Failed.c_str());
  return 1;
}

}  // namespace

std::string ShownText(std::string_view text) {
  std::string Shown;
  Shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto Byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char Lead = Byte(i);
    std::size_t Length = 0;
    // The second byte's range narrows for the leads whose first continuation could make an
    // overlong form, a surrogate or a code point past U+10FFFF.
    unsigned char Low = 0x80, High = 0xbf;
    if (Lead < 0x80) {
      Length = 1;
    } else if (Lead >= 0xc2 && Lead <= 0xdf) {
      Length = 2;
    } else if (Lead >= 0xe0 && Lead <= 0xef) {
      Length = 3;
      if (Lead == 0xe0) Low = 0xa0;
      if (Lead == 0xed) High = 0x9f;
    } else if (Lead >= 0xf0 && Lead <= 0xf4) {
      Length = 4;
      if (Lead == 0xf0) Low = 0x90;
      if (Lead == 0xf4) High = 0x8f;
    }
    bool Whole = Length > 0 && i + Length <= text.size();
    for (std::size_t k = 1; Whole && k < Length; ++k) {
      const unsigned char c = Byte(i + k);
      Whole = k == 1 ? c >= Low && c <= High : (c & 0xc0) == 0x80;
    }
    if (Whole) {
      Shown.append(text.substr(i, Length));
      i += Length;
    } else {
      Shown.append("\xef\xbf\xbd");
      ++i;
    }
  }
  return Shown;
}

std::string CommandLineHelp() {
  const std::vector<Option>& List = Options();
  std::vector<std::string> Columns;
  std::size_t Widest = 0;
  for (const Option& o : List) {
    std::string Names;
    for (const std::string& Name : o.Names) {
      if (!Names.empty()) Names.append(", ");
      Names.append(Name.size() == 1 ? "-" : "--").append(Name);
    }
    if (!o.ValueName.empty()) Names.append(" <").append(o.ValueName).append(">");
    Widest = std::max(Widest, Names.size());
    Columns.push_back(std::move(Names));
  }
  const int NameWidth = static_cast<int>(std::min<std::size_t>(50, Widest + 1));
  std::string Text = "Usage: quenlith [options]\n";
  Text.append(Description).append("\n\nOptions:\n");
  for (std::size_t i = 0; i < List.size(); ++i) Text.append(HelpLines(Columns[i], NameWidth, List[i].Help));
  return Text;
}

CommandLineRequest ReadCommandLine(const std::vector<std::string>& given) {
  // A byte-order mark that starts an argument was never part of it: Qt's reading dropped it.
  std::vector<std::string> Arguments = given;
  for (std::string& a : Arguments)
    if (a.starts_with("\xef\xbb\xbf")) a.erase(0, 3);
  const Parsed p = Parse(Arguments);
  if (p.Failed) {
    // The first unknown name is told, quoted whole however long before it is cut.
    if (!p.Unknown.empty()) return Refusal("Unknown option " + Quote(p.Unknown.front()));
    return Refusal(p.Error);
  }
  CommandLineRequest Request;
  if (p.IsSet(HelpOption)) {
    Request.What = CommandLineRequest::Kind::Help;
    Request.Text = CommandLineHelp();
    return Request;
  }
  if (p.IsSet(VersionOption)) {
    Request.What = CommandLineRequest::Kind::Version;
    Request.Text = "quenlith " QUENLITH_VERSION "\n";
    return Request;
  }
  if (!p.Positional.empty()) return Refusal("unexpected argument " + Quote(p.Positional.front()));
  // Given twice, an option would silently take its last value: a script's slip. Flags may be.
  const std::vector<Option>& List = Options();
  for (std::size_t o = OutputOption; o < List.size(); ++o)
    if (p.Values[o].size() > 1) return Refusal("--" + List[o].Names.front() + " is given more than once; give it once");

  // The sweep's settings mean nothing to the window: given without --sweep they are refused.
  if (!p.IsSet(SweepOption)) {
    for (const std::string& Name : p.Given)
      if (*OptionNamed(Name) >= OutputOption) return Refusal("--" + Name + " is a setting of --sweep");
    return Request;
  }

  Request.What = CommandLineRequest::Kind::Sweep;
  SweepRunSettings& Run = Request.Run.emplace();
  for (std::size_t i = 0; i < SliderSettings.size(); ++i) {
    if (!p.IsSet(FirstSetting + i)) continue;
    const std::string Value = ShownText(p.Value(FirstSetting + i));
    const std::optional<int> Position = PositionOf(SliderSettings[i], Value);
    if (!Position) return Refusal(SettingRefusal(SliderSettings[i], Value));
    Run.Panel.SetPosition(SliderSettings[i].Control, *Position);
  }
  const std::optional<int> ChartWidth = WholeNumberOf(p.Value(WidthOption), NarrowestChart, WidestChart);
  if (!ChartWidth)
    return Refusal("--width takes a whole number of pixels from " + std::to_string(NarrowestChart) + " to " +
                   std::to_string(WidestChart) + ", not " + Quote(p.Value(WidthOption)));
  Run.Width = *ChartWidth;
  const std::optional<int> SweepCount = WholeNumberOf(p.Value(SweepsOption), 1, MostSweeps);
  if (!SweepCount)
    return Refusal("--sweeps takes a whole number from 1 to " + std::to_string(MostSweeps) + ", not " +
                   Quote(p.Value(SweepsOption)));
  Run.Sweeps = *SweepCount;
  if (p.IsSet(OutputOption)) {
    // The name as given, byte for byte: a file's name need not be UTF-8.
    Request.Path = p.Value(OutputOption);
    // An empty name would otherwise mean standard output, which leaving --output out says.
    if (Request.Path->empty()) return Refusal("--output takes the name of a file, not ''");
  }
  return Request;
}

std::optional<int> HandleCommandLine(int argc, char* argv[], CommandLineRequest& left, PartWatch* partWatch) {
  const std::vector<std::string> Arguments(argv + std::min(argc, 1), argv + argc);
  const CommandLineRequest Request = ReadCommandLine(Arguments);
  switch (Request.What) {
    case CommandLineRequest::Kind::Window:
      left = Request;
      return std::nullopt;
    case CommandLineRequest::Kind::Study:
      return 2;
    case CommandLineRequest::Kind::Help:
    case CommandLineRequest::Kind::Version:
      std::fputs(Request.Text.c_str(), stdout);
      return 0;
    case CommandLineRequest::Kind::Refusal:
      std::fprintf(stderr, "quenlith: %s\nTry 'quenlith --help'.\n", Request.Text.c_str());
      return 2;
    case CommandLineRequest::Kind::Sweep:
      if (Request.Picture) {
        left = Request;
        return std::nullopt;
      }
      return WriteSweeps(*Request.Run, Request.Path, partWatch);
  }
  return 2;
}

}  // namespace quenlith
