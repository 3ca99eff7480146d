#include "CommandLine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "Display.h"
#include "PictureType.h"
#include "SliderSettings.h"
#include "WriteOut.h"

namespace quenlith {

namespace {

// Sweeps run back to back from the command line: far more than anyone waits for (at about 10 ms
// a sweep, four months), and within the int that counts a simulation's sweeps, which the sweep
// after the last one is counted in too. The CSV of as many fills a disk first (about 3 MB a
// sweep); a write that fails ends the run, and a file named by --output keeps what it held.
constexpr int MostSweeps = 1000000000;

// Runs at once: far more than the processors of any machine this runs on.
constexpr int MostJobs = 4096;

// The picture's sides, in device pixels: the largest the window keeps.
constexpr int LargestPictureSide = WidestChart;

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
enum : std::size_t {
  HelpOption,
  VersionOption,
  SweepOption,
  SummaryOption,
  StudyOption,
  OutputOption,
  WidthOption,
  SweepsOption,
  JobsOption,
  PictureOption,
  HeightOption,
  ScaleOption,
  FirstSetting
};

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
        {{"summary"},
         "",
         "",
         "With --sweep: instead of the ticks, one CSV line of figures a sweep (the README defines them). A setting "
         "may then be a range FROM:TO:STEP: every combination is a run, one line each, in order."},
        {{"study"},
         "file",
         "",
         "Run the sweep of each line of the CSV <file> ('-': standard input), whose first line names settings "
         "(pos-gain,vel-gain,...; a setting not named takes its default), and write one --summary line for each, "
         "in order."},
        {{"output"}, "file", "", "With --sweep or --study: write the CSV to <file> instead of standard output."},
        {{"width"},
         "pixels",
         "1280",
         Filled("With --sweep or --study: the chart's width in pixels, which sets each sweep's length (default 1280: "
                "20480 ticks; %1 to %2).",
                {std::to_string(NarrowestChart), std::to_string(WidestChart)})},
        {{"sweeps"},
         "n",
         "1",
         Filled("With --sweep or --study: run <n> sweeps back to back, as the window does (default 1; at most %1).",
                {std::to_string(MostSweeps)})},
        {{"jobs"},
         "n",
         "",
         "With --study or --sweep --summary: run <n> sweeps at once (default: as many as the processors the "
         "program may use)."},
        {{"picture"},
         "file",
         "",
         "With --sweep: draw the last sweep as the window would into <file>, a .png, .svg or .pdf. Standard output "
         "then gets nothing: the CSV is written only to --output, if given."},
        {{"height"},
         "pixels",
         std::to_string(NormalClientHeight),
         Filled("With --picture: the picture's height in logical pixels (default %1, the window's normal height; "
                "%2 to %3).",
                {std::to_string(NormalClientHeight), std::to_string(NarrowestChart), std::to_string(WidestChart)})},
        {{"scale"},
         "ratio",
         "1",
         Filled("With --picture: device pixels to a logical pixel, a decimal from 1 up (default 1), that keeps each "
                "side within %1 device pixels.",
                {std::to_string(LargestPictureSide)})},
    };
    for (const SliderSetting& s : SliderSettings)
      o.push_back({{std::string(s.Option)},
                   "value",
                   "",
                   Filled("For the window or --sweep: %1, %2 (default %3).",
                          {std::string(detail::LabelName(s.Control)), SettingRange(s),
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

// What `fill` hands its sink, to standard output (each piece as it comes, so that a reader of a
// pipe sees the lines as they are made), or written to `path` as any result is kept. `what`
// names it in a failure's message.
int WriteResult(const std::function<bool(const TextSink&)>& fill, const std::optional<std::string>& path,
                PartWatch* partWatch, const char* what) {
  if (!path) {
    const bool Written = fill([](std::string_view text) {
      return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    });
    if (Written && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "quenlith: cannot write the %s to standard output\n", what);
    return 1;
  }
  const std::string Failed = WriteOut(*path, fill, nullptr, partWatch);
  if (Failed.empty()) return 0;
  std::fprintf(stderr, "quenlith: cannot write %s: %s\n", Quote(*path, PATH_MAX).c_str(), Failed.c_str());
  return 1;
}

// The study's file read whole, or standard input for "-"; empty, with the reason, if it cannot be.
std::optional<std::string> ReadAll(const std::string& path, std::string& why) {
  const int In = path == "-" ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (In < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  std::string Text;
  char Buffer[65536];
  while (true) {
    const ssize_t Read = read(In, Buffer, sizeof Buffer);
    if (Read > 0) {
      Text.append(Buffer, static_cast<std::size_t>(Read));
    } else if (Read == 0) {
      break;
    } else if (errno != EINTR) {
      why = std::strerror(errno);
      if (In != 0) close(In);
      return std::nullopt;
    }
  }
  if (In != 0) close(In);
  return Text;
}

int RunStudyRequest(const CommandLineRequest& request, PartWatch* partWatch) {
  const std::string& Path = *request.Study;
  // The name as a refusal shows it, without the quotes: control characters escaped, whole.
  const std::string Quoted = Quote(Path, PATH_MAX);
  const std::string Shown = Path == "-" ? "standard input" : Quoted.substr(1, Quoted.size() - 2);
  std::string Why;
  const std::optional<std::string> Text = ReadAll(Path, Why);
  if (!Text) {
    std::fprintf(stderr, "quenlith: cannot read %s: %s\n",
                 Path == "-" ? "standard input" : Quote(Path, PATH_MAX).c_str(), Why.c_str());
    return 1;
  }
  const StudyInput Input = ReadStudy(*Text, Shown);
  if (!Input.Refusal.empty()) {
    std::fprintf(stderr, "quenlith: %s\n", Input.Refusal.c_str());
    return 2;
  }
  const int Jobs = request.Jobs > 0 ? request.Jobs : UsableProcessors();
  return WriteResult([&](const TextSink& sink) { return RunStudy(Input.Runs, *request.Run, Jobs, sink); }, request.Path,
                     partWatch, "study");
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
  for (std::size_t o = 0; o < List.size(); ++o)
    if (!List[o].ValueName.empty() && p.Values[o].size() > 1)
      return Refusal("--" + List[o].Names.front() + " is given more than once; give it once");

  const bool Sweep = p.IsSet(SweepOption), Study = p.IsSet(StudyOption), Summary = p.IsSet(SummaryOption);
  if (Sweep && Study) return Refusal("--sweep and --study are two kinds of run; give one");
  // The settings of the sliders, for the window and a sweep alike; a range only for a summary's
  // grid. Read in the order given, so that the first fault given is the one told.
  for (const std::string& Name : p.Given) {
    const std::size_t o = *OptionNamed(Name);
    if (o < FirstSetting) {
      // What only a sweep or a study takes means nothing to the window.
      if (!Sweep && !Study && o >= SummaryOption) return Refusal("--" + Name + " is a setting of --sweep");
      continue;
    }
    const std::size_t Setting = o - FirstSetting;
    const SliderSetting& s = SliderSettings[Setting];
    if (Study) return Refusal("--" + Name + " is a column of the study's file, not an option with --study");
    const std::string Value = ShownText(p.Value(o));
    if (Value.find(':') != std::string::npos) {
      if (!Sweep) return Refusal("--" + Name + " takes one value for the window, not a range: " + Quote(Value));
      if (!Summary)
        return Refusal("--" + Name + " takes a range FROM:TO:STEP only with --summary, not " + Quote(Value));
      std::string Why;
      const std::optional<SettingSpan> Span = SpanOf(Setting, Value, Why);
      if (!Span) return Refusal(Why);
      Request.Grid.push_back(*Span);
      continue;
    }
    const std::optional<int> Position = PositionOf(s, Value);
    if (!Position) return Refusal(SettingRefusal(s, Value));
    Request.Positions[static_cast<std::size_t>(s.Control)] = *Position;
  }
  if (!Sweep && !Study) return Request;

  Request.What = Sweep ? CommandLineRequest::Kind::Sweep : CommandLineRequest::Kind::Study;
  SweepRunSettings& Run = Request.Run.emplace();
  for (std::size_t s = 0; s < SliderCount; ++s) Run.Panel.SetPosition(static_cast<Slider>(s), Request.Positions[s]);
  // The grid in --help's order, whatever the order given: the first setting varies slowest.
  std::sort(Request.Grid.begin(), Request.Grid.end(),
            [](const SettingSpan& a, const SettingSpan& b) { return a.Setting < b.Setting; });
  Run.Summary = Summary || Study;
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
  if (p.IsSet(JobsOption)) {
    if (!Run.Summary) return Refusal("--jobs is a setting of --study and of --sweep --summary");
    const std::optional<int> Jobs = WholeNumberOf(p.Value(JobsOption), 1, MostJobs);
    if (!Jobs)
      return Refusal("--jobs takes a whole number from 1 to " + std::to_string(MostJobs) + ", not " +
                     Quote(p.Value(JobsOption)));
    Request.Jobs = *Jobs;
  }
  if (Study) {
    if (p.IsSet(PictureOption)) return Refusal("--picture is a setting of --sweep, not of --study");
    Request.Study = p.Value(StudyOption);
    if (Request.Study->empty()) return Refusal("--study takes the name of a file, or '-', not ''");
  }
  if (!p.IsSet(PictureOption)) {
    for (const std::size_t o : {HeightOption, ScaleOption})
      if (p.IsSet(o)) return Refusal("--" + List[o].Names.front() + " is a setting of --picture");
    return Request;
  }
  PictureSettings& Picture = Request.Picture.emplace();
  Picture.Path = p.Value(PictureOption);
  if (!PictureTypeOf(Picture.Path))
    return Refusal("--picture takes the name of a .png, .svg or .pdf file, not " + Quote(Picture.Path));
  if (!Request.Grid.empty()) return Refusal("--picture draws one run's sweep, not a range's");
  const std::optional<int> Height = WholeNumberOf(p.Value(HeightOption), NarrowestChart, WidestChart);
  if (!Height)
    return Refusal("--height takes a whole number of pixels from " + std::to_string(NarrowestChart) + " to " +
                   std::to_string(WidestChart) + ", not " + Quote(p.Value(HeightOption)));
  Picture.Height = *Height;
  // Nine decimals at most; the ratio's largest side is then an exact product of whole numbers.
  constexpr int ScaleDecimals = 9;
  constexpr std::int64_t ScaleUnit = 1000000000;
  const std::optional<std::int64_t> Scale = ReadDecimal(p.Value(ScaleOption), ScaleDecimals);
  if (!Scale || *Scale < ScaleUnit)
    return Refusal("--scale takes a decimal number from 1 up, of at most nine decimals, not " +
                   Quote(p.Value(ScaleOption)));
  const std::int64_t Side = std::max(Run.Width, Picture.Height);
  if (*Scale > std::int64_t{LargestPictureSide} * ScaleUnit / Side)
    return Refusal("--scale " + Quote(p.Value(ScaleOption)) + " makes the " + std::to_string(Run.Width) + " x " +
                   std::to_string(Picture.Height) + " picture more than " + std::to_string(LargestPictureSide) +
                   " device pixels on a side");
  Picture.Scale = static_cast<double>(*Scale) / static_cast<double>(ScaleUnit);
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
      return RunStudyRequest(Request, partWatch);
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
      if (!Request.Grid.empty()) {
        const Grid Runs(Request.Run->Panel, Request.Grid);
        const int Jobs = Request.Jobs > 0 ? Request.Jobs : UsableProcessors();
        return WriteResult([&](const TextSink& sink) { return RunGrid(Runs, *Request.Run, Jobs, sink); }, Request.Path,
                           partWatch, "sweep");
      }
      return WriteResult([&](const TextSink& sink) { return RunSweeps(*Request.Run, sink); }, Request.Path, partWatch,
                         "sweep");
  }
  return 2;
}

}  // namespace quenlith
