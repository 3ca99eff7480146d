#pragma once
// What assistive technology reads of the window's sliders: a name from the slider's label, a
// description with the parameter's meaning, unit and range, and the parameter's value as the
// label shows it, with its unit, rather than the raw track position.
#include <QHash>
#include <QString>
#include <string_view>

#include "AtSpiBridge.h"
#include "Display.h"

class QAccessibleInterface;
class QSlider;
class QWidget;

namespace quenlith {

// "Pos Gain": the label's text before its " = ".
QString AccessibleName(Slider slider);
// "Position loop gain, 0.13 to 1.00 per second"; "from 0.00 down to -10.00" where the
// parameter falls as the slider moves right. Numbers are written with `decimalSeparator`, as
// the window's labels write them.
QString AccessibleDescription(Slider slider, char decimalSeparator);

// The parameter a slider position stands for, and what a reader speaks for it: the label's
// number with the unit ("0.40 per second").
double ParameterAt(Slider slider, int position);
QString SpokenValue(Slider slider, int position, char decimalSeparator);

// The AT-SPI object attributes of one of our accessible objects: a slider's "valuetext", the
// value as a reader should speak it instead of formatting the number itself. Empty for any
// other object.
QHash<QString, QString> ObjectAttributes(QAccessibleInterface* object);

// Makes `window` the application's window to assistive technology, named by its title.
void MakeAccessibleWindow(QWidget* window);

// Names and describes `track` and makes it read through the parameter, its numbers written
// with `decimalSeparator`.
void MakeAccessible(QSlider* track, Slider slider, char decimalSeparator);

}  // namespace quenlith
