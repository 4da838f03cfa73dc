// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the program's scalable icon to PNG files of the sizes a desktop's icon theme looks
// up (hicolor NxN), through Qt's own SVG support, so the installed bitmaps match the drawing.
//
//   sortilex_render_icon ICON.svg OUTDIR SIZE...   writes OUTDIR/SIZExSIZE/sortilex.png

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s ICON.svg OUTDIR SIZE...\n", argv[0]);
    return 2;
  }
  // No display is needed to draw into an image.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  if (!svg.isValid()) {
    std::fprintf(stderr, "%s: not a readable SVG file\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = QString::fromLatin1(argv[i]).toInt();
    if (size < 1) return 2;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    const QString dir = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/%1x%1").arg(size);
    QDir().mkpath(dir);
    if (!image.save(dir + QStringLiteral("/sortilex.png"))) {
      std::fprintf(stderr, "cannot write %s/sortilex.png\n", qPrintable(dir));
      return 1;
    }
  }
  return 0;
}
