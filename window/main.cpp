#include "DisplayCheck.h"
#include "FireIcon.h"
#include "Unit1.h"

#include <QApplication>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#include <sys/mman.h>

namespace {
constexpr std::size_t HugePage = std::size_t { 2 } << 20;

struct TFreeForm {
    void operator()(TForm1* form) const
    {
        form->~TForm1();
        std::free(form);
    }
};

/// A new window on memory that the kernel may back with a huge page.
std::unique_ptr<TForm1, TFreeForm> NewForm()
{
    // Ticks come 15 ms apart, and by the next one the field and the canvas have left the
    // caches and their pages the TLB. The pass walks each block of columns down the canvas,
    // whose rows lie 2080 bytes apart, so with 4 KB pages it reaches a new page every other
    // row. One 2 MB page at the start of the window holds the field and most of the canvas
    // (the pass then takes about 8 % less in the running program). Only whole huge pages
    // inside the window are asked for: one over its last few hundred kilobytes would make
    // two megabytes resident for them. Since the canvas moved into memory that the X server
    // shares (window/CanvasMemory.h), the window holds the field alone, about 1.1 MB, and so
    // gets no huge page.
    const std::size_t size = (sizeof(TForm1) + HugePage - 1) / HugePage * HugePage;
    void* const memory = std::aligned_alloc(HugePage, size);
    if (!memory)
        throw std::bad_alloc();
    if (sizeof(TForm1) >= HugePage)
        madvise(memory, sizeof(TForm1) / HugePage * HugePage, MADV_HUGEPAGE);
    try {
        return std::unique_ptr<TForm1, TFreeForm>(new (memory) TForm1());
    } catch (...) {
        std::free(memory);
        throw;
    }
}
} // namespace

int main(int argc, char* argv[])
{
    BeginOpeningDisplay();
    QApplication application(argc, argv);
    EndOpeningDisplay();
    QApplication::setWindowIcon(FireIcon());
    // Ties the window to the installed desktop entry, and so to its name and icon, where the
    // desktop goes by the entry's name (Wayland) rather than the window's class.
    QGuiApplication::setDesktopFileName("io.github.ardelume.Ardelume");

    // The window holds the whole fire (over two megabytes), so it lives on the heap.
    const auto form = NewForm();
    Form1 = form.get();
    form->show();
    // The event loop ends when the last window closes, with code 0.
    const int code = QApplication::exec();
    Form1 = nullptr;
    return code;
}
