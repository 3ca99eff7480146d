#pragma once
// Keeps malformed AT-SPI requests from ending the program.
//
// Qt's accessibility bridge reads the arguments each method should have without looking
// whether they came: GetChildAtIndex with no index, Properties.Set with two arguments, and
// Properties.GetAll of any shape (which `gdbus introspect` and inspection tools send) end the
// program with a segmentation fault (measured on Qt 6.4.2, Debian 12). Once the bridge is up,
// its object is wrapped: a request whose arguments do not fit the method's signature in the
// AT-SPI interface table (AtSpiInterfaces.h), or that names a method, property or interface
// the object does not have, gets a D-Bus error reply and never reaches the bridge;
// introspection and GetAll are answered by the wrapper; every other request goes to the bridge
// unchanged. Where Qt has no such bridge (Windows, Apple's systems, a Qt without D-Bus) there
// is nothing to guard.

namespace quenlith {

// Call once, after the application object exists.
void GuardAccessibilityBridge();

}  // namespace quenlith
