// Headless painting. QPainter can fill and blit into a QImage on its own, but text needs Qt's
// font database, which only exists under a QGuiApplication. The window layers create their
// QApplication before they draw; tools and tests that only paint into images have none. So the
// first ImageDraw (or text drawn on any PainterDraw) creates a QGuiApplication when the process
// has no Qt application yet. It uses the "offscreen" platform unless QT_QPA_PLATFORM says
// otherwise, so it needs no display. The object lives until the process ends.
// Limitation: a process that already made a plain QCoreApplication cannot paint text this way.

#include "draw/FontInternal.h"

#include <QGuiApplication>

namespace draw_internal {

void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vellumora";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

} // namespace draw_internal
