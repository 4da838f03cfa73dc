#include <QApplication>
#include <QIcon>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/sortilex/sortilex.svg")));
  QWidget w;
  w.show();
  return app.exec();
}
