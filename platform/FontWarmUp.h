#pragma once
// The font database and one font made ready on a thread of its own while the GUI thread builds
// and shows the window: the first paint's text (the button's caption) otherwise waits for
// fontconfig to read its configuration and for Qt to list every installed font, 6-10 ms here.
#include <QFont>
#include <thread>

namespace quenlith {

class FontWarmUp {
 public:
  // Needs the application object; begins at once.
  explicit FontWarmUp(const QFont& font);
  // Waits for the thread: it must end before the application object does.
  ~FontWarmUp();
  FontWarmUp(const FontWarmUp&) = delete;
  FontWarmUp& operator=(const FontWarmUp&) = delete;

 private:
  std::thread Worker;
};

}  // namespace quenlith
