#pragma once
// What the program refuses to start under, with one line on standard error that names the cause
// and what to do, and exit code 1: too few file descriptors, and a screen it cannot draw a sane
// picture on (too few colours, a scale factor that is no number or too small to read, a screen
// made too small for the window by a scale factor, or too large for its picture, in logical
// pixels). Each limit is one of the constants below, found by measurement.
#include <QSize>
#include <optional>

namespace quenlith {

// Descriptors that can still be opened at start-up. On a bare X server the program needs 10
// beyond the standard three (it runs from ulimit -n 13; the highest descriptor it is given is
// 14, D-Bus's autolaunch among them), offscreen 6; more than twice that leaves room for a
// desktop session's buses and input method. With fewer, Qt fails in ways that name other
// causes: it reports its platform plugin missing, GLib aborts, or the X connection waits for
// ever.
inline constexpr int DescriptorsNeeded = 32;

// Below 15 bits per pixel Qt's X11 backing store has no paint engine: the window stays black
// while Qt warns many times a second (measured on 8; 15, 16, 24 and 30 draw the picture).
inline constexpr int LeastScreenDepth = 15;

// Below this scale factor the window's 10-pixel labels can no longer be read (measured: at
// 0.5 they can, at 0.4 not), and the picture, kept at one pixel per logical pixel there, grows
// with the square of its inverse.
inline constexpr double LeastScaleFactor = 0.5;

// The screen's free area in logical pixels lies between `least`, the window's normal size (the
// size its layout is made for: beneath it the controls and the target marker are cut off), and
// `largest` on either side, the widest picture the window keeps (beyond that it is black). The lower bound
// holds only above a scale factor of 1, where the window's device pixels grow with the factor's
// square (at 32, gigabytes); a screen that is simply small runs and shows part of the window.

// Call before the application object exists. Empty: enough descriptors; otherwise the exit code.
std::optional<int> CheckDescriptors();

// Call once the application object exists, before the window is made. Empty: the primary
// screen will do; otherwise the exit code.
std::optional<int> CheckScreen(QSize least, int largest);

}  // namespace quenlith
