#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QSlider>
#include <QVariant>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "Display.h"
#include "Platform.h"

namespace quenlith {

namespace {

// " per second", or nothing for a plain number.
void AppendSpokenUnit(std::string& text, Slider slider) { detail::AppendUnit(text, detail::LabelOf(slider).Of.Spoken); }

// Marks our sliders for the factory; the value is the Slider.
constexpr char SliderProperty[] = "quenlithSlider";
// The decimal separator a slider's numbers are spoken with, as a character code.
constexpr char SeparatorProperty[] = "quenlithDecimalSeparator";
// Marks the main window for the factory.
constexpr char WindowProperty[] = "quenlithWindow";

// Qt's own interface for object attributes, where the running Qt has one. Over AT-SPI the
// guard gives ObjectAttributes() instead, on every version (AtSpiBridge.h says why).
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#define QUENLITH_QT_ATTRIBUTES 1
using AttributesBase = QAccessibleAttributesInterface;
#else
struct AttributesBase {};
#endif

class SliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface, public AttributesBase {
 public:
  SliderAccessible(QSlider* track, Slider slider) : QAccessibleWidget(track, QAccessible::Slider), Id(slider) {}

  QSlider* Track() const { return static_cast<QSlider*>(widget()); }
  char Separator() const { return static_cast<char>(Track()->property(SeparatorProperty).toInt()); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
#ifdef QUENLITH_QT_ATTRIBUTES
    if (type == QAccessible::AttributesInterface) return static_cast<QAccessibleAttributesInterface*>(this);
#endif
    return QAccessibleWidget::interface_cast(type);
  }

  // A reader formats a bare number itself, with the C locale's point and as many decimals as
  // the step has; the value text is the label's number in the user's locale, with the unit.
  QHash<QString, QString> Attributes() const {
    return {{QStringLiteral("valuetext"), SpokenValue(Id, Track()->sliderPosition(), Separator())}};
  }
#ifdef QUENLITH_QT_ATTRIBUTES
  QList<QAccessible::Attribute> attributeKeys() const override { return {QAccessible::Attribute::Custom}; }
  QVariant attributeValue(QAccessible::Attribute key) const override {
    if (key != QAccessible::Attribute::Custom) return {};
    return QVariant::fromValue(Attributes());
  }
#endif

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return AccessibleName(Id);
      // Built when asked: the decimal separator is the user's, known once the window opened.
      case QAccessible::Description:
        return AccessibleDescription(Id, Separator());
      case QAccessible::Value:
        return SpokenValue(Id, Track()->sliderPosition(), Separator());
      default:
        return QAccessibleWidget::text(t);
    }
  }

  QVariant currentValue() const override { return ParameterAt(Id, Track()->sliderPosition()); }
  // A limit's parameter can be below the other's (the deceleration limit runs 0 to -10).
  QVariant minimumValue() const override { return std::min(AtMinimum(), AtMaximum()); }
  QVariant maximumValue() const override { return std::max(AtMinimum(), AtMaximum()); }
  QVariant minimumStepSize() const override {
    const QSlider* T = Track();
    return std::abs(ParameterAt(Id, T->minimum() + 1) - ParameterAt(Id, T->minimum()));
  }

  // To the position whose parameter is nearest; the move is a slider action, so the handler
  // runs and the label and the model follow as they do for a key.
  void setCurrentValue(const QVariant& value) override {
    bool Ok = false;
    const double Wanted = value.toDouble(&Ok);
    if (!Ok || std::isnan(Wanted)) return;
    QSlider* T = Track();
    int Best = T->sliderPosition();
    double BestDistance = std::abs(ParameterAt(Id, Best) - Wanted);
    for (int p = T->minimum(); p <= T->maximum(); ++p) {
      const double Distance = std::abs(ParameterAt(Id, p) - Wanted);
      if (Distance < BestDistance) {
        Best = p;
        BestDistance = Distance;
      }
    }
    T->setSliderPosition(Best);
  }

 private:
  double AtMinimum() const { return ParameterAt(Id, Track()->minimum()); }
  double AtMaximum() const { return ParameterAt(Id, Track()->maximum()); }

  Slider Id;
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (!object) return nullptr;
  // Qt's own interface for a plain widget is a "client" area even at the top level, which a
  // reader announces as a filler rather than as the application's window.
  if (object->property(WindowProperty).isValid() && object->isWidgetType())
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  if (className != QLatin1String("QSlider")) return nullptr;
  const QVariant Marked = object->property(SliderProperty);
  auto* Track = qobject_cast<QSlider*>(object);
  if (!Marked.isValid() || !Track) return nullptr;
  return new SliderAccessible(Track, static_cast<Slider>(Marked.toInt()));
}

// Qt makes an object's interface as soon as anything about it changes (a slider's range or
// value, a window's title where the running Qt announces it), and keeps the first it made:
// one made before the object was marked gives way to the factory's.
template <class IsOurs>
void DropInterfaceMadeBeforeTheMark(QObject* object, IsOurs isOurs) {
  if (QAccessibleInterface* Made = QAccessible::queryAccessibleInterface(object); Made && !isOurs(Made))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(Made));
}

void InstallFactory() {
  static const bool Installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)Installed;
}

}  // namespace

QString AccessibleName(Slider slider) { return ToQString(detail::LabelName(slider)); }

QString AccessibleDescription(Slider slider, char decimalSeparator) {
  const ControlLayout& L = LayoutOf(slider);
  const double Left = ParameterAt(slider, L.Min);
  const double Right = ParameterAt(slider, L.Max);
  std::string Text(detail::LabelOf(slider).Meaning);
  // A range read "0.00 to -10.00" sounds like a slip; said as a fall, it also tells which way
  // Right moves the value.
  Text.append(Right < Left ? ", from " : ", ").append(detail::LabelNumber(Left, decimalSeparator));
  Text.append(Right < Left ? " down to " : " to ").append(detail::LabelNumber(Right, decimalSeparator));
  AppendSpokenUnit(Text, slider);
  return ToQString(Text);
}

double ParameterAt(Slider slider, int position) {
  return detail::LabelOf(slider).Derive(position, LayoutOf(slider).Max);
}

QString SpokenValue(Slider slider, int position, char decimalSeparator) {
  std::string Text = detail::LabelNumber(ParameterAt(slider, position), decimalSeparator);
  AppendSpokenUnit(Text, slider);
  return ToQString(Text);
}

QHash<QString, QString> ObjectAttributes(QAccessibleInterface* object) {
  if (const auto* Slider = dynamic_cast<const SliderAccessible*>(object)) return Slider->Attributes();
  return {};
}

void MakeAccessibleWindow(QWidget* window) {
  InstallFactory();
  window->setProperty(WindowProperty, true);
  DropInterfaceMadeBeforeTheMark(window,
                                 [](QAccessibleInterface* made) { return made->role() == QAccessible::Window; });
}

void MakeAccessible(QSlider* track, Slider slider, char decimalSeparator) {
  InstallFactory();
  track->setProperty(SliderProperty, static_cast<int>(slider));
  track->setProperty(SeparatorProperty, static_cast<int>(decimalSeparator));
  DropInterfaceMadeBeforeTheMark(
      track, [](QAccessibleInterface* made) { return dynamic_cast<SliderAccessible*>(made) != nullptr; });
  track->setAccessibleName(AccessibleName(slider));
  // The slider announces each move itself. The AT-SPI bridge sends only that the value
  // changed, and a reader then asks for currentValue(), the parameter; a second event of our
  // own would be a second change spoken for one move.
}

}  // namespace quenlith
