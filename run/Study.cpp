/*
 * Runs many sweeps on worker threads and writes their summary lines in run order, whatever order
 * they finish in. The runs come from a study's text, read into one panel each, or from a grid of
 * setting ranges, whose panels are worked out from the run's number. Both go through RunInOrder,
 * where workers take numbers from an Ordered ring and leave texts there, while the calling thread
 * joins and writes them. The ring's size bounds how far the workers get ahead of the writer, and a
 * failed run or write stops the rest.
 */
#include "Study.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "CommandLine.h"
#include "Summary.h"

namespace quenlith {

namespace {

// What the workers and the writer share: the next run to take, the next to write, and the texts
// done and not yet written, in a ring of a few a worker.
class Ordered {
 public:
  Ordered(std::uint64_t count, std::size_t slots) : Count(count), Slots(slots) {}

  // The next run for a worker, once it is within the ring; none when all are taken or the
  // runs are stopped.
  std::optional<std::uint64_t> Take() {
    std::unique_lock<std::mutex> Held(Lock);
    // A run is handed out while fewer than Slots.size() runs lie between it and the next to write:
    // with 8 slots, run 8 waits until run 0 is written. So no two unwritten runs share a slot.
    Room.wait(Held, [this] { return Stopped || Next >= Count || Next - Written < Slots.size(); });
    if (Stopped || Next >= Count) return std::nullopt;
    return Next++;
  }

  void Done(std::uint64_t index, std::string&& text) {
    const std::lock_guard<std::mutex> Held(Lock);
    Slots[index % Slots.size()] = std::move(text);
    // The writer waits for the slot of Written alone, so a later run finishing early need not wake
    // it.
    if (index == Written) Ready.notify_one();
  }

  // The texts done from the next one to write on, joined; false once the runs are stopped.
  bool TakeDone(std::string& joined) {
    std::unique_lock<std::mutex> Held(Lock);
    // Call this while AllWritten is false: past the last run no slot fills again, and the wait
    // would end only on Stop.
    Ready.wait(Held, [this] { return Stopped || Slots[Written % Slots.size()].has_value(); });
    if (Stopped) return false;
    joined.clear();
    while (Written < Count) {
      std::optional<std::string>& Slot = Slots[Written % Slots.size()];
      if (!Slot) break;
      joined += *Slot;
      Slot.reset();
      ++Written;
    }
    // Several slots may have come free at once, so every waiting worker is woken.
    Room.notify_all();
    return true;
  }

  bool AllWritten() {
    const std::lock_guard<std::mutex> Held(Lock);
    return Written >= Count;
  }

  // Wakes both sides; a worker in the middle of a run finishes it before Take tells it to leave.
  void Stop() {
    const std::lock_guard<std::mutex> Held(Lock);
    Stopped = true;
    Room.notify_all();
    Ready.notify_all();
  }

 private:
  std::mutex Lock;
  std::condition_variable Room, Ready;
  const std::uint64_t Count;
  std::uint64_t Next = 0, Written = 0;
  std::vector<std::optional<std::string>> Slots;
  bool Stopped = false;
};

// The lines of one run at `panel`, appended.
bool AppendRun(const SweepRunSettings& each, const FixedControlPanel& panel, std::string& text) {
  // Copied, as the workers share `each` and give it different panels.
  SweepRunSettings Settings = each;
  Settings.Panel = panel;
  Settings.Summary = true;
  return RunSweepsAfterHeader(Settings, [&text](std::string_view part) {
    text += part;
    return true;
  });
}

// One line's fields, split at its commas, a quoted field's quotes taken off; empty with the
// reason in `refusal` when a quote is not closed or something follows its closing quote.
std::optional<std::vector<std::string>> Fields(std::string_view line, std::string& refusal) {
  // A comma at the end yields a last empty field: a,"b,c", splits into a, then b,c, then an empty
  // one.
  std::vector<std::string> Out;
  std::size_t i = 0;
  while (true) {
    std::string Field;
    if (i < line.size() && line[i] == '"') {
      for (++i;; ++i) {
        if (i == line.size()) {
          refusal = "a quoted field is not closed on its line";
          return std::nullopt;
        }
        if (line[i] == '"') {
          // A doubled quote stands for one: "a""b" reads as a"b.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            Field += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        Field += line[i];
      }
      if (i < line.size() && line[i] != ',') {
        refusal = "a quoted field goes on after its closing quote";
        return std::nullopt;
      }
    } else {
      const std::size_t End = std::min(line.find(',', i), line.size());
      Field.assign(line.substr(i, End - i));
      i = End;
    }
    Out.push_back(std::move(Field));
    if (i >= line.size()) return Out;
    ++i;  // the comma
  }
}

std::string Located(std::string_view name, std::size_t line, std::string_view why) {
  std::string Text(name);
  return Text.append(":").append(std::to_string(line)).append(": ").append(why);
}

}  // namespace

int UsableProcessors() {
  cpu_set_t Set;
  CPU_ZERO(&Set);
  // Counts the processors of the affinity mask, so a process bound to 2 of 16 gets 2.
  if (sched_getaffinity(0, sizeof Set, &Set) == 0) return std::max(1, CPU_COUNT(&Set));
  // More processors than a cpu_set_t holds: the count the library gives.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The calling thread writes while the workers run, so `write` is called from one thread, but `run`
// must bear calls from several at once. False when a run or a write fails; the texts of earlier
// runs may already be written by then.
bool RunInOrder(std::uint64_t count, int jobs, const std::function<bool(std::uint64_t, std::string&)>& run,
                const TextSink& write) {
  if (count == 0) return true;
  const std::size_t Threads = static_cast<std::size_t>(std::max(1, jobs));
  // Four slots a worker, and at least 8: 4 workers share 16, so one slow run does not soon hold up
  // the others.
  Ordered Shared(count, std::max<std::size_t>(8, 4 * Threads));
  std::vector<std::thread> Workers;
  bool Failed = false;
  const auto Work = [&Shared, &run] {
    std::string Text;
    while (const std::optional<std::uint64_t> Index = Shared.Take()) {
      Text.clear();
      if (!run(*Index, Text)) {
        Shared.Stop();
        return;
      }
      Shared.Done(*Index, std::move(Text));
      Text = std::string();
    }
  };
  try {
    for (std::size_t t = 0; t < Threads; ++t) Workers.emplace_back(Work);
  } catch (const std::system_error&) {
    // As many as could be started do the work; with none, it is done here.
  }
  if (Workers.empty()) {
    std::string Text;
    for (std::uint64_t i = 0; i < count; ++i) {
      Text.clear();
      if (!run(i, Text) || !write(Text)) return false;
    }
    return true;
  }
  std::string Joined;
  while (!Shared.AllWritten()) {
    if (!Shared.TakeDone(Joined)) {
      // A failed run never fills its slot, so Written cannot reach Count and the failure surfaces
      // here.
      Failed = true;
      break;
    }
    if (!write(Joined)) {
      Shared.Stop();
      Failed = true;
      break;
    }
  }
  // The workers hold references to Shared and run, so they are joined before either goes.
  for (std::thread& w : Workers) w.join();
  return !Failed;
}

std::optional<SettingSpan> SpanOf(std::size_t setting, std::string_view text, std::string& refusal) {
  const SliderSetting& s = SliderSettings[setting];
  const std::string Option = "--" + std::string(s.Option);
  // With no colon First is npos and First + 1 wraps to 0, so the second search finds none either.
  const std::size_t First = text.find(':'), Second = text.find(':', First + 1);
  const bool Three = First != std::string_view::npos && Second != std::string_view::npos &&
                     text.find(':', Second + 1) == std::string_view::npos;
  // Short of three parts the texts stay empty, which PositionOf refuses.
  const std::string_view FromText = Three ? text.substr(0, First) : "";
  const std::string_view ToText = Three ? text.substr(First + 1, Second - First - 1) : "";
  const std::string_view StepText = Three ? text.substr(Second + 1) : "";
  const std::optional<int> From = PositionOf(s, FromText), To = PositionOf(s, ToText);
  if (!Three || !From || !To) {
    refusal = Option + " takes FROM:TO:STEP with FROM and TO from " + SettingRange(s) + " in steps of " +
              SettingStep(s) + ", not " + Quoted(text);
    return std::nullopt;
  }
  // Back from positions to label values, since with a negative sign a rising value is a falling
  // position.
  const std::int64_t FromValue = std::int64_t{*From} * s.Sign, ToValue = std::int64_t{*To} * s.Sign;
  if (FromValue > ToValue) {
    refusal = Option + "'s range FROM:TO:STEP goes up from FROM to TO, not down: " + Quoted(text);
    return std::nullopt;
  }
  const std::optional<std::int64_t> Step = ReadDecimal(StepText, s.Decimals);
  if (!Step || *Step <= 0) {
    refusal = Option + "'s range takes a STEP that is a whole number of its steps of " + SettingStep(s) +
              ", more than 0, not " + Quoted(StepText);
    return std::nullopt;
  }
  // For pos-gain, 0.200:0.400:0.050 becomes 200, 400 and 50 in steps of 0.001.
  return SettingSpan{setting, FromValue, ToValue, *Step};
}

Grid::Grid(const FixedControlPanel& base, std::vector<SettingSpan> spans) : Base(base), Spans(std::move(spans)) {
  // Saturated, not wrapped: the product of eight counts of up to 4501 values passes 2^64.
  for (const SettingSpan& s : Spans) {
    const auto Values = static_cast<std::uint64_t>(s.Values());
    // The division tests for overflow before multiplying; it needs each span to hold at least one
    // value.
    Count = Count > std::numeric_limits<std::uint64_t>::max() / Values ? std::numeric_limits<std::uint64_t>::max()
                                                                       : Count * Values;
  }
}

FixedControlPanel Grid::At(std::uint64_t index) const {
  FixedControlPanel Panel = Base;
  // The last span varies fastest.
  for (std::size_t i = Spans.size(); i-- > 0;) {
    const SettingSpan& s = Spans[i];
    const auto Values = static_cast<std::uint64_t>(s.Values());
    // The index is read as digits, one a span: with spans of 3 and 4 values, index 6 gives 6 % 4 =
    // 2 for the last and 6 / 4 = 1 for the first.
    const std::int64_t Value = s.From + static_cast<std::int64_t>(index % Values) * s.Step;
    index /= Values;
    const SliderSetting& Setting = SliderSettings[s.Setting];
    Panel.SetPosition(Setting.Control, static_cast<int>(Value * Setting.Sign));
  }
  return Panel;
}

// The first fault ends the reading with Refusal set and Runs empty, so no part of a faulty study
// comes back. A header with no lines after it is no fault: it gives no runs.
StudyInput ReadStudy(std::string_view text, std::string_view name) {
  StudyInput Input;
  if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);
  std::vector<std::string_view> Lines;
  for (std::size_t Start = 0; Start < text.size();) {
    const std::size_t End = std::min(text.find('\n', Start), text.size());
    std::string_view Line = text.substr(Start, End - Start);
    if (Line.ends_with('\r')) Line.remove_suffix(1);
    Lines.push_back(Line);
    Start = End + 1;
  }
  while (!Lines.empty() && Lines.back().empty()) Lines.pop_back();
  if (Lines.empty()) {
    Input.Refusal = Located(name, 1, "no header: the first line names the settings, as pos-gain,vel-gain,...");
    return Input;
  }

  std::string Why;
  const std::optional<std::vector<std::string>> Header = Fields(Lines[0], Why);
  if (!Header) {
    Input.Refusal = Located(name, 1, Why);
    return Input;
  }
  std::vector<std::size_t> Columns;
  for (const std::string& Column : *Header) {
    const auto Named = std::find_if(SliderSettings.begin(), SliderSettings.end(),
                                    [&Column](const SliderSetting& s) { return s.Option == Column; });
    if (Named == SliderSettings.end()) {
      std::string Known;
      for (const SliderSetting& s : SliderSettings) Known.append(Known.empty() ? "" : ",").append(s.Option);
      Input.Refusal =
          Located(name, 1, "no setting is named " + Quoted(ShownText(Column)) + "; the columns are " + Known);
      return Input;
    }
    // This is the index into SliderSettings, not the slider's own number, and SliderSettings is
    // indexed with it below.
    const auto Setting = static_cast<std::size_t>(Named - SliderSettings.begin());
    if (std::find(Columns.begin(), Columns.end(), Setting) != Columns.end()) {
      Input.Refusal = Located(name, 1, "the column " + Quoted(Column) + " is given more than once; give it once");
      return Input;
    }
    Columns.push_back(Setting);
  }

  Input.Runs.reserve(Lines.size() - 1);
  for (std::size_t l = 1; l < Lines.size(); ++l) {
    const std::size_t LineNumber = l + 1;
    if (Lines[l].empty()) {
      Input.Refusal = Located(name, LineNumber, "an empty line: each line after the header is one run");
      Input.Runs.clear();
      return Input;
    }
    const std::optional<std::vector<std::string>> Values = Fields(Lines[l], Why);
    if (!Values || Values->size() != Columns.size()) {
      Input.Refusal = Located(
          name, LineNumber,
          Values ? std::to_string(Values->size()) + " fields where the header names " + std::to_string(Columns.size())
                 : Why);
      Input.Runs.clear();
      return Input;
    }
    // Settings the header does not name keep the position a new panel starts with.
    FixedControlPanel Panel;
    for (std::size_t c = 0; c < Columns.size(); ++c) {
      const SliderSetting& s = SliderSettings[Columns[c]];
      // Made well-formed UTF-8 first, so that a refusal can quote the value whatever bytes the
      // line held.
      const std::string Value = ShownText((*Values)[c]);
      const std::optional<int> Position = PositionOf(s, Value);
      if (!Position) {
        Input.Refusal = Located(name, LineNumber, SettingRefusal(s, Value));
        Input.Runs.clear();
        return Input;
      }
      Panel.SetPosition(s.Control, *Position);
    }
    Input.Runs.push_back(Panel);
  }
  return Input;
}

bool RunStudy(const std::vector<FixedControlPanel>& runs, const SweepRunSettings& each, int jobs,
              const TextSink& write) {
  // The header goes out before the first run; should that write fail, no run starts. A study of no
  // runs writes the header alone and succeeds.
  return write(SummaryHeader()) && RunInOrder(
                                       runs.size(), jobs,
                                       [&](std::uint64_t index, std::string& text) {
                                         return AppendRun(each, runs[static_cast<std::size_t>(index)], text);
                                       },
                                       write);
}

// Each panel is worked out when its run is taken, so a large grid needs no list of panels.
bool RunGrid(const Grid& grid, const SweepRunSettings& each, int jobs, const TextSink& write) {
  return write(SummaryHeader()) &&
         RunInOrder(
             grid.Runs(), jobs,
             [&](std::uint64_t index, std::string& text) { return AppendRun(each, grid.At(index), text); }, write);
}

}  // namespace quenlith
