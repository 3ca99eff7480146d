#pragma once
// How the program's life ends: the message loop stops whenever its one window is gone, by any
// route, and a start without a usable display ends with what is missing instead of an abort.
class QWidget;

namespace quenlith {

// Call before the application object exists: while it is being made, a fatal message from the
// window-system layer (no display, a display that does not answer, no compositor, no such
// platform plugin) ends the program with exit code 1 and a message that names what is
// missing and what to do, rather than with an abort and a core. Qt's own messages on the way
// are held back until it is clear whether they helped.
void ExitCleanlyWithoutDisplay();
// Call once the application object exists: the messages held back go out as they came, and
// fatal messages are Qt's own again.
void DisplayOpened();

// SIGTERM, SIGINT and SIGHUP end the message loop, so the program exits with code 0 the way a
// closed window does; one that the loop does not take up within QuitGrace (its thread blocked),
// or a second one, ends the process by that signal. Those ignored at start-up stay ignored.
// Needs the application object.
void QuitOnTerminationSignals();

// The window destroyed by the window system (another client destroying it, say) ends the
// message loop; Qt itself would go on running a window that no longer exists.
void QuitWhenDestroyedOutside(QWidget& window);

}  // namespace quenlith
