// The bare window of the start-up benchmark: a program that links Qt
// Widgets alone and shows a window of as many widgets as the sign-in screen
// has (the number it is given), a plain mix of what a form holds, and prints
// the clock when its first frame has been painted.
//
//   startup_bare_window <widgets>
#include "first_frame_watch.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const int widgets = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 20;
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  for (int made = 1; made < widgets;) {
    layout->addWidget(new QLabel(QStringLiteral("Label %1").arg(made), &window));
    if (++made >= widgets) break;
    layout->addWidget(new QLineEdit(&window));
    if (++made >= widgets) break;
    layout->addWidget(new QPushButton(QStringLiteral("Button"), &window));
    if (++made >= widgets) break;
    layout->addWidget(new QCheckBox(QStringLiteral("Check"), &window));
    ++made;
  }
  FirstFrameWatch watch([&window](QObject *o) { return o == &window; }, &window);
  app.installEventFilter(&watch);
  window.resize(1366, 768);
  window.show();
  return app.exec();
}
