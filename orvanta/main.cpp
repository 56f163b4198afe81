#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Qor Pathology Lab ERP (Win11)"));
  window.resize(1366, 768);
  window.show();
  return app.exec();
}
