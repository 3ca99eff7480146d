#pragma once
// Keeps an AT-SPI property request with fewer than two arguments from crashing the program.
//
// Qt's accessibility bridge reads two arguments from every org.freedesktop.DBus.Properties
// call it receives, and dereferences past the end when there are fewer: GetAll, which
// `gdbus introspect` and inspection tools send, ends the program with a segmentation fault.
// Qt 6.4 (Debian 12) and 6.8.2 (Debian 13) both do, so the guard is on whatever the version.
// Once the bridge is up, its object is wrapped so that such calls get an error reply
// instead; every other message goes to the bridge unchanged. Where Qt has no such bridge
// (Windows, Apple's systems, a Qt without D-Bus) there is nothing to guard.

namespace quenlith {

// Call once, after the application object exists.
void GuardAccessibilityBridge();

}  // namespace quenlith
