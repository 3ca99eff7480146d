#pragma once
// What assistive technology reads of the window's sliders: a name from the slider's label, a
// description with the parameter's meaning, unit and range, and the parameter's value as the
// label shows it rather than the raw track position.
#include <QString>
#include <string_view>

#include "ControlPanel.h"

class QSlider;
class QWidget;

namespace quenlith {

// One slider's words; the range is derived from the slider's own limits.
struct SliderWords {
  Slider Id;
  std::string_view Meaning;  // what the parameter does
  std::string_view Unit;     // empty: a plain number
};

// "Pos Gain": the label's text before its " = ".
QString AccessibleName(Slider slider);
// "Position loop gain, 0.13 to 1.00 per second".
QString AccessibleDescription(Slider slider);

// The parameter a slider position stands for, and its text as the label writes it.
double ParameterAt(Slider slider, int position);
QString LabelledValue(Slider slider, int position);

// Makes `window` the application's window to assistive technology, named by its title.
void MakeAccessibleWindow(QWidget* window);

// Names and describes `track` and makes it read through the parameter.
void MakeAccessible(QSlider* track, Slider slider);

}  // namespace quenlith
