#pragma once
// What the program puts in front of and beside Qt's AT-SPI bridge: a guard that keeps
// malformed requests from ending the program, the object attributes the running Qt cannot
// give, and a name change said in the form readers take.
//
// Qt's accessibility bridge reads the arguments each method should have without looking
// whether they came: GetChildAtIndex with no index ends the program with a segmentation fault
// every time, Properties.Set with two arguments some of the times (measured on Qt 6.4.2,
// Debian 12); Properties.GetAll, which `gdbus introspect` and inspection tools send, it takes
// for a Get and reads a property name from a second argument GetAll never has. Once the bridge is up,
// its object is wrapped: a request whose arguments do not fit the method's signature in the
// AT-SPI interface table (AtSpiInterfaces.h), or that names a method, property or interface
// the object does not have, gets a D-Bus error reply and never reaches the bridge;
// introspection and GetAll are answered by the wrapper; every other request goes to the bridge
// unchanged. Where Qt has no such bridge (Windows, Apple's systems, a Qt without D-Bus) there
// is nothing to guard.
//
// On whatever the Qt version: measured only on 6.4.2 (tests/app/RealWindowTest.cpp,
// UnderAScreenReader, against a build without the guard). 6.8.2 (Debian 13) was not measured
// here; Qt's current bridge source still indexes the arguments without a check, and a guard
// that lets well-formed requests through costs a bridge that needs none nothing but a lookup.

//
// The guard answers GetAttributes itself for our objects that have some (ObjectAttributes in
// Accessibility.h: a slider's "valuetext"): Qt 6.4 has no object attributes, and 6.8.2's bridge
// answers an empty set for those an object gives through Qt's attributes interface.

class QObject;

namespace quenlith {

// Call once, after the application object exists.
void GuardAccessibilityBridge();

// Tells readers that `object`'s accessible name changed, with the new name. Qt's bridge before
// 6.8 sends the object itself where AT-SPI expects the name, which a reader cannot speak
// (Orca 43 logs "bad content sent to speak()" and stays silent on the next change); 6.8.2
// sends the name. Call it right after each change of name that should be heard; it does
// nothing where no reader listens or the running Qt sends the name itself.
void SayNameChanged(QObject* object);

}  // namespace quenlith
