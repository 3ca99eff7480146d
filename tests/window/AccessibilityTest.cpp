// What assistive technology reads of the window's controls, through Qt's accessibility
// interfaces: names, descriptions, roles, the labelled values and moving a slider by value.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLocale>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <string>
#include <string_view>

#include "Accessibility.h"
#include "WindowFixture.h"

namespace quenlith::testing {
namespace {

QAccessibleInterface* Accessible(QWidget* widget) {
  QAccessibleInterface* Interface = QAccessible::queryAccessibleInterface(widget);
  EXPECT_NE(Interface, nullptr);
  return Interface;
}

using AccessibilityTest = WindowTest;

// What a reader speaks for the slider's value: its value text, its "valuetext" attribute (from
// Qt's attributes interface where Qt has one), both the label's number with the unit.
void ExpectSpoken(QAccessibleInterface* slider, const char* spoken) {
  const QString Expected = QString::fromStdString(WithRunsPoint(spoken));
  EXPECT_EQ(slider->text(QAccessible::Value), Expected);
  EXPECT_EQ(ObjectAttributes(slider).value(QStringLiteral("valuetext")), Expected);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  QAccessibleAttributesInterface* Attributes = slider->attributesInterface();
  ASSERT_NE(Attributes, nullptr);
  EXPECT_EQ(Attributes->attributeKeys(), QList<QAccessible::Attribute>{QAccessible::Attribute::Custom});
  using Texts = QHash<QString, QString>;
  const Texts Custom = Attributes->attributeValue(QAccessible::Attribute::Custom).value<Texts>();
  EXPECT_EQ(Custom, Texts({{QStringLiteral("valuetext"), Expected}}));
#endif
}

TEST_F(AccessibilityTest, EverySliderIsNamedDescribedAndReadsItsLabelledValue) {
  struct Case {
    Slider Id;
    const char* Name;
    const char* Description;
    const char* Value;  // spoken at the default position
    double Current, Minimum, Maximum, Step;
  };
  const Case Cases[] = {
      {Slider::pgain, "Pos Gain", "Position loop gain, 0.13 to 1.00 per second", "0.40 per second", 0.4, 0.125, 1.0,
       0.001},
      {Slider::Vgain, "Vel Gain", "Velocity loop gain, 0.00 to 10.00 per second", "10.00 per second", 10.0, 0.0, 10.0,
       0.01},
      {Slider::Cmass, "Car Mass", "Mass of the car, 500.00 to 5000.00 kilograms", "2000.00 kilograms", 2000.0, 500.0,
       5000.0, 1.0},
      {Slider::SetPos, "Ref Pos", "Distance to the stop, 75.00 to 175.00 metres", "140.00 metres", 140.0, 75.0, 175.0,
       1.0},
      {Slider::AGain, "Accel Gain", "Acceleration loop gain, 0.00 to 10.00 pedal units per metre per second squared",
       "10.00 pedal units per metre per second squared", 10.0, 0.0, 10.0, 0.01},
      {Slider::SetAcLimGain, "Accel Limit Gain", "Weight of the deceleration beyond the limit, 0.00 to 100.00", "50.00",
       50.0, 0.0, 100.0, 0.1},
      // The parameter falls as the slider rises: the words say so, the numbers run lowest to
      // highest.
      {Slider::SetAccelRef, "Accel Limit Ref", "Deceleration limit, from 0.00 down to -10.00 metres per second squared",
       "-5.00 metres per second squared", -5.0, -10.0, 0.0, 0.1},
      {Slider::InitSpeed, "Initial Vel", "Speed at the start of each run, 0.00 to 150.00 kilometres per hour",
       "100.00 kilometres per hour", 100.0, 0.0, 150.0, 1.0},
  };
  ShowAndTick();
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    QSlider* Track = Window->SliderControl(c.Id);
    QAccessibleInterface* Interface = Accessible(Track);
    ASSERT_NE(Interface, nullptr);
    EXPECT_EQ(Interface->role(), QAccessible::Slider);
    EXPECT_EQ(Interface->text(QAccessible::Name), QString::fromLatin1(c.Name));
    EXPECT_EQ(Track->accessibleName(), QString::fromLatin1(c.Name));
    EXPECT_EQ(Interface->text(QAccessible::Description), QString::fromStdString(WithRunsPoint(c.Description)));
    ExpectSpoken(Interface, c.Value);
    QAccessibleValueInterface* Value = Interface->valueInterface();
    ASSERT_NE(Value, nullptr);
    EXPECT_DOUBLE_EQ(Value->currentValue().toDouble(), c.Current);
    EXPECT_DOUBLE_EQ(Value->minimumValue().toDouble(), c.Minimum);
    EXPECT_DOUBLE_EQ(Value->maximumValue().toDouble(), c.Maximum);
    EXPECT_DOUBLE_EQ(Value->minimumStepSize().toDouble(), c.Step);
    // The reader sees the widget it asked about, in the window.
    EXPECT_EQ(Interface->object(), Track);
    EXPECT_EQ(Interface->parent()->object(), Window.get());
  }
}

// After a key the value read is the new label's number, as the parameter the model has.
TEST_F(AccessibilityTest, KeysChangeTheValueReadAsTheyChangeTheLabel) {
  struct Case {
    Slider Id;
    Qt::Key Key;
    const char* Value;
    double ModelState::*Parameter;
  };
  const Case Cases[] = {
      {Slider::pgain, Qt::Key_Home, "0.13 per second", &ModelState::PosGain},
      // 0.126: the label's rounding
      {Slider::pgain, Qt::Key_Right, "0.13 per second", &ModelState::PosGain},
      {Slider::pgain, Qt::Key_End, "1.00 per second", &ModelState::PosGain},
      {Slider::Vgain, Qt::Key_PageDown, "9.90 per second", &ModelState::VelGain},
      {Slider::SetAccelRef, Qt::Key_End, "-10.00 metres per second squared", &ModelState::AccelLimitRef},
      {Slider::SetAccelRef, Qt::Key_Home, "0.00 metres per second squared", &ModelState::AccelLimitRef},
      {Slider::SetAcLimGain, Qt::Key_Left, "49.90", &ModelState::AccelLimitGain},
      {Slider::Cmass, Qt::Key_Home, "500.00 kilograms", &ModelState::CarMass},
  };
  ShowAndTick();
  for (const Case& c : Cases) {
    QSlider* Track = Window->SliderControl(c.Id);
    SCOPED_TRACE(Track->objectName().toStdString() + " " + c.Value);
    Track->setFocus();
    QTest::keyClick(Track, c.Key);
    QAccessibleInterface* Interface = Accessible(Track);
    ASSERT_NE(Interface, nullptr);
    ExpectSpoken(Interface, c.Value);
    EXPECT_DOUBLE_EQ(Interface->valueInterface()->currentValue().toDouble(), Window->Snapshot().Model.*c.Parameter);
    EXPECT_TRUE(Interface->state().focused);
  }
}

// A reader that sets a value moves the slider to the nearest position, through the handler.
TEST_F(AccessibilityTest, SettingAValueMovesTheSliderThroughItsHandler) {
  struct Case {
    Slider Id;
    double Wanted;
    int Position;
    double ModelState::*Parameter;
    double Value;
  };
  const Case Cases[] = {
      {Slider::pgain, 0.5, 500, &ModelState::PosGain, 0.5},
      {Slider::pgain, 0.2504, 250, &ModelState::PosGain, 0.25},
      {Slider::pgain, 7.0, 1000, &ModelState::PosGain, 1.0},  // beyond the range: the end
      {Slider::SetAccelRef, -7.26, 73, &ModelState::AccelLimitRef, -7.3},
      {Slider::Cmass, 1234.4, 1234, &ModelState::CarMass, 1234.0},
      {Slider::InitSpeed, -3.0, 0, &ModelState::InitialSpeed, 0.0},
  };
  ShowAndTick();
  for (const Case& c : Cases) {
    QSlider* Track = Window->SliderControl(c.Id);
    SCOPED_TRACE(Track->objectName().toStdString() + " " + std::to_string(c.Wanted));
    const long Before = Window->Stats().HandlerCalls;
    Accessible(Track)->valueInterface()->setCurrentValue(c.Wanted);
    EXPECT_EQ(Track->sliderPosition(), c.Position);
    EXPECT_EQ(Track->value(), c.Position);
    EXPECT_EQ(Window->Stats().HandlerCalls, Before + 1);
    EXPECT_DOUBLE_EQ(Window->Snapshot().Model.*c.Parameter, c.Value);
  }
  EXPECT_EQ(Window->Stats().HandlersInsideTick, 0);
}

TEST_F(AccessibilityTest, TheButtonIsNamedByItsCaptionAndFollowsIt) {
  ShowAndTick();
  QPushButton* Button = Window->Button1();
  QAccessibleInterface* Interface = Accessible(Button);
  ASSERT_NE(Interface, nullptr);
  EXPECT_EQ(Interface->role(), QAccessible::Button);
  EXPECT_EQ(Interface->text(QAccessible::Name), QStringLiteral("Change to Fast Time"));
  // Its name says it all; only sliders have a value text to give.
  EXPECT_TRUE(ObjectAttributes(Interface).isEmpty());
  EXPECT_TRUE(ObjectAttributes(Accessible(Window.get())).isEmpty());
  EXPECT_TRUE(ObjectAttributes(nullptr).isEmpty());
  QTest::mouseClick(Button, Qt::LeftButton);
  EXPECT_EQ(Interface->text(QAccessible::Name), QStringLiteral("Change to Real Time"));
  // Pressed the way a reader presses it.
  ASSERT_NE(Interface->actionInterface(), nullptr);
  Interface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // The press is animated: the click comes a moment later.
  EXPECT_TRUE(WaitUntil([this] { return Window->Snapshot().RunControl.RealTimeMode; }, 2000));
  EXPECT_EQ(Interface->text(QAccessible::Name), QStringLiteral("Change to Fast Time"));
}

// The window and its children, as a reader walks them: the eight sliders and the button, in the
// layout's order, each focusable.
TEST_F(AccessibilityTest, TheWindowHoldsTheControlsInLayoutOrder) {
  ShowAndTick();
  QAccessibleInterface* Root = Accessible(Window.get());
  ASSERT_NE(Root, nullptr);
  // The application's window, named by its title, not a bare client area.
  EXPECT_EQ(Root->role(), QAccessible::Window);
  EXPECT_EQ(Root->text(QAccessible::Name), QStringLiteral("FQuenlith"));
  ASSERT_EQ(Root->childCount(), static_cast<int>(WindowControls.size()));
  for (int i = 0; i < Root->childCount(); ++i) {
    const ControlLayout& Layout = WindowControls[static_cast<std::size_t>(i)];
    SCOPED_TRACE(std::string(Layout.Name));
    QAccessibleInterface* Child = Root->child(i);
    ASSERT_NE(Child, nullptr);
    EXPECT_EQ(Child->object()->objectName().toStdString(), Layout.Name);
    EXPECT_EQ(Child->role(), Layout.IsSlider ? QAccessible::Slider : QAccessible::Button);
    EXPECT_TRUE(Child->state().focusable);
    EXPECT_FALSE(Child->text(QAccessible::Name).isEmpty());
  }
}

}  // namespace
}  // namespace quenlith::testing
