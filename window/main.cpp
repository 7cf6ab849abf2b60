#include "DisplayCheck.h"
#include "FireIcon.h"
#include "Unit1.h"
#include "WaylandBuffers.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[])
{
    ChooseWaylandBuffers();
    BeginOpeningDisplay(argc, argv);
    QApplication application(argc, argv);
    EndOpeningDisplay();
    QApplication::setWindowIcon(FireIcon());
    // Ties the window to the installed desktop entry, and so to its name and icon, where the
    // desktop goes by the entry's name (Wayland) rather than the window's class.
    QGuiApplication::setDesktopFileName("io.github.ardelume.Ardelume");

    // The window holds the heat field (over a megabyte), so it lives on the heap.
    const auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->show();
    // The event loop ends when the last window closes, with code 0.
    const int code = QApplication::exec();
    Form1 = nullptr;
    return code;
}
