/* The floor under real time's pacing: empty ticks paced the way the window paces its own, with
 * nothing else in the process. Each tick starts no earlier than 1/340 s after the start before
 * it, counted from that start as it was, so a late start is never made up. The wait is an
 * absolute CLOCK_MONOTONIC timerfd set `lead` before the due instant, then a spin on the clock up
 * to it; `lead` is the median lateness of the last 64 timerfd wake-ups (200 us at first, kept
 * within 10-1000 us, chosen anew every 64 wake-ups).
 *
 *   floor_pacer SECONDS [--settle SECONDS] [--series]
 *
 * Paces for --settle seconds unmeasured (0 by default; the lead learns meanwhile), then for
 * SECONDS measured, and prints one "name value" line a figure: ticks per second, CPU share of
 * one core (getrusage user + system over the wall time), wake-ups per second (voluntary and
 * involuntary context switches), the ticks that started more than 1 ms late, and more. With
 * --series, also one "second K ticks N late_1ms M max_late_us X" line for each whole second, so
 * that a harness can compare a span of its own with the same span here. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

enum { Window = 64 };
static const int64_t PeriodNs = 1000000000 / 340; /* 2941176 ns, a tick's share */
static const int64_t FirstLeadNs = 200000, LeastLeadNs = 10000, MostLeadNs = 1000000;
static const int64_t LateNs = 1000000;

static int64_t Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static double RusageSeconds(const struct rusage* u) {
  return (double)u->ru_utime.tv_sec + 1e-6 * (double)u->ru_utime.tv_usec + (double)u->ru_stime.tv_sec +
         1e-6 * (double)u->ru_stime.tv_usec;
}

static int CompareNs(const void* a, const void* b) {
  const int64_t x = *(const int64_t*)a, y = *(const int64_t*)b;
  return (x > y) - (x < y);
}

/* The upper median, as the window's pacer takes it. */
static int64_t MedianNs(const int64_t* values, int count) {
  int64_t sorted[Window];
  memcpy(sorted, values, sizeof(int64_t) * (size_t)count);
  qsort(sorted, (size_t)count, sizeof sorted[0], CompareNs);
  return sorted[count / 2];
}

struct Second {
  long Ticks, Late;
  int64_t MaxLateNs;
};

static void Usage(void) { fprintf(stderr, "usage: floor_pacer SECONDS [--settle SECONDS] [--series]\n"); }

int main(int argc, char** argv) {
  double seconds = -1, settle = 0;
  int series = 0;
  for (int k = 1; k < argc; ++k) {
    if (strcmp(argv[k], "--series") == 0)
      series = 1;
    else if (strcmp(argv[k], "--settle") == 0 && k + 1 < argc)
      settle = atof(argv[++k]);
    else if (seconds < 0 && argv[k][0] != '-')
      seconds = atof(argv[k]);
    else {
      Usage();
      return 2;
    }
  }
  if (!(seconds > 0) || settle < 0) {
    Usage();
    return 2;
  }

  const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  if (timer < 0) {
    perror("floor_pacer: timerfd_create");
    return 1;
  }
  const long wholeSeconds = (long)seconds + 1;
  struct Second* perSecond = calloc((size_t)wholeSeconds, sizeof *perSecond);
  if (!perSecond) return 1;

  int64_t recent[Window];
  long timerWakeUps = 0, timerWakeUpsBefore = 0;
  int64_t leadNs = FirstLeadNs;
  const int64_t settleNs = (int64_t)(settle * 1e9), spanNs = (int64_t)(seconds * 1e9);

  /* Measured from the first tick after the settling to the span's end. */
  long ticks = 0, late = 0, spins = 0;
  int64_t maxLateNs = 0, sumLateNs = 0, spinNs = 0, lastSpinNs = 0;
  struct rusage usageBefore, usageAfter;
  int measuring = 0;
  int64_t measureFrom = 0;

  int64_t start = Now();
  const int64_t settleEnd = start + settleNs;
  int64_t previous = start;
  for (;;) {
    const int64_t due = previous + PeriodNs;
    /* The wait: the timer `lead` before the due instant, unless that has passed already. */
    const int64_t timerAt = due - leadNs;
    if (Now() < timerAt) {
      const struct itimerspec at = {{0, 0}, {timerAt / 1000000000, timerAt % 1000000000}};
      if (timerfd_settime(timer, TFD_TIMER_ABSTIME, &at, NULL) != 0) {
        perror("floor_pacer: timerfd_settime");
        return 1;
      }
      uint64_t expired = 0;
      ssize_t got;
      do got = read(timer, &expired, sizeof expired);
      while (got < 0 && errno == EINTR);
      const int64_t woke = Now();
      recent[timerWakeUps++ % Window] = woke > timerAt ? woke - timerAt : 0;
      if (timerWakeUps % Window == 0) {
        leadNs = MedianNs(recent, Window);
        if (leadNs < LeastLeadNs) leadNs = LeastLeadNs;
        if (leadNs > MostLeadNs) leadNs = MostLeadNs;
      }
    }
    const int64_t spinFrom = Now();
    while ((start = Now()) < due) {
    }
    lastSpinNs = start - spinFrom;

    /* The tick, empty, started at `start`. */
    if (!measuring && start >= settleEnd) {
      measuring = 1;
      measureFrom = start;
      getrusage(RUSAGE_SELF, &usageBefore);
      timerWakeUpsBefore = timerWakeUps;
      previous = start;
      continue; /* the first measured start: its gap began before the span */
    }
    if (measuring) {
      if (start - measureFrom >= spanNs) break;
      const int64_t lateNs = start - due;
      ++ticks;
      ++spins;
      spinNs += lastSpinNs;
      sumLateNs += lateNs;
      if (lateNs > maxLateNs) maxLateNs = lateNs;
      struct Second* s = &perSecond[(start - measureFrom) / 1000000000];
      ++s->Ticks;
      if (lateNs > s->MaxLateNs) s->MaxLateNs = lateNs;
      if (lateNs > LateNs) {
        ++late;
        ++s->Late;
      }
    }
    previous = start;
  }
  const int64_t measureTo = start;
  getrusage(RUSAGE_SELF, &usageAfter);
  const double wall = 1e-9 * (double)(measureTo - measureFrom);
  const long voluntary = usageAfter.ru_nvcsw - usageBefore.ru_nvcsw;
  const long involuntary = usageAfter.ru_nivcsw - usageBefore.ru_nivcsw;

  printf("seconds %.3f\n", wall);
  printf("ticks %ld\n", ticks);
  printf("ticks_per_s %.2f\n", (double)ticks / wall);
  printf("ticks_short %.1f\n", 340.0 * wall - (double)ticks);
  printf("cpu_pct %.3f\n", 100 * (RusageSeconds(&usageAfter) - RusageSeconds(&usageBefore)) / wall);
  printf("wakeups_per_s %.1f\n", (double)(voluntary + involuntary) / wall);
  printf("voluntary_per_s %.1f\n", (double)voluntary / wall);
  printf("involuntary_per_s %.1f\n", (double)involuntary / wall);
  printf("timer_wakeups_per_s %.1f\n", (double)(timerWakeUps - timerWakeUpsBefore) / wall);
  printf("late_1ms %ld\n", late);
  printf("late_mean_us %.1f\n", ticks ? 1e-3 * (double)sumLateNs / (double)ticks : 0.0);
  printf("late_max_us %.1f\n", 1e-3 * (double)maxLateNs);
  printf("spin_mean_us %.1f\n", spins ? 1e-3 * (double)spinNs / (double)spins : 0.0);
  printf("lead_us %.1f\n", 1e-3 * (double)leadNs);
  if (series)
    for (long k = 0; k < (long)seconds; ++k)
      printf("second %ld ticks %ld late_1ms %ld max_late_us %.1f\n", k, perSecond[k].Ticks, perSecond[k].Late,
             1e-3 * (double)perSecond[k].MaxLateNs);
  free(perSecond);
  close(timer);
  return 0;
}
