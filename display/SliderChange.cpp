#include "Colours.h"
#include "Display.h"
#include "Geometry.h"
#include "ParameterLabels.h"

namespace quenlith {

using namespace detail;

void SliderChange(Slider slider, Scene scene, Canvas& canvas, const ControlPanel& panel) {
  const ParameterLabel& p = LabelOf(slider);
  const double value = DeriveFromPanel(scene.Model, p, panel);
  // No colour is set: the label takes whatever the last tick left in force.
  canvas.TextAt(panel.Left(slider), panel.Top(slider) + LabelDrop,
                std::string(p.HandlerText) + LabelNumber(value, scene.DecimalSeparator));

  if (slider == Slider::SetPos) {
    const int midY = MidY(canvas);
    canvas.SetBrushColour(Colours::White);
    canvas.Fill(0, midY - 50, canvas.ClientWidth() - 1, midY - 30);
  }
}

}  // namespace quenlith
