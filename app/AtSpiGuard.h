#pragma once
// Keeps a malformed AT-SPI request from crashing the program.
//
// Qt 6.4's accessibility bridge reads two arguments from every org.freedesktop.DBus.Properties
// call it receives, and dereferences past the end when there are fewer: GetAll, which
// `gdbus introspect` and inspection tools send, ends the program with a segmentation fault.
// Once the bridge is up, its object is wrapped so that such calls get an error reply
// instead; every other message goes to the bridge unchanged.

namespace quenlith {

// Call once, after the application object exists.
void GuardAccessibilityBridge();

}  // namespace quenlith
