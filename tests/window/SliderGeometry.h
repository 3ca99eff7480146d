#pragma once
// Where a slider's style draws its thumb, for tests that press and drag it as a user would.
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace quenlith::testing {

inline QPoint ThumbCentre(const QSlider* track) {
  QStyleOptionSlider Option;
  Option.initFrom(track);
  Option.orientation = track->orientation();
  Option.minimum = track->minimum();
  Option.maximum = track->maximum();
  Option.sliderPosition = track->sliderPosition();
  Option.sliderValue = track->value();
  Option.tickPosition = track->tickPosition();
  Option.tickInterval = track->tickInterval();
  Option.subControls = QStyle::SC_All;
  return track->style()->subControlRect(QStyle::CC_Slider, &Option, QStyle::SC_SliderHandle, track).center();
}

}  // namespace quenlith::testing
