// SPDX-License-Identifier: MIT
// Creating, using and closing the main window leaves no allocation behind that nothing
// points to any more. LeakSanitizer decides that, so these tests exist only in the
// sanitizer build (the `asan` preset).

#include "TimerProbe.h"
#include "Unit1.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

namespace {
// One window's life: shown, ticked with the balls on and off, typed into, repainted, and
// closed with its Close button, then destroyed with everything it deferred.
void OneWindow()
{
    auto form = std::make_unique<TForm1>();
    form->Timer1.SetEnabled(false);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (int i = 0; i < 10; ++i)
        RunTick(form->Timer1);
    QTest::mouseClick(&form->CheckBox1, Qt::LeftButton);
    RunTick(form->Timer1);
    QTest::mouseClick(&form->CheckBox1, Qt::LeftButton);
    QTest::keyClicks(&form->ModelType, "Ci");
    QTest::keyClick(&form->ModelType, Qt::Key_Backspace);
    form->PaintBox1.repaint(10, 10, 100, 100);
    RunTick(form->Timer1);
    QTest::mouseClick(&form->BitBtn1, Qt::LeftButton);
    ASSERT_FALSE(form->isVisible());
    form.reset();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Catches a window that leaks when it is closed and destroyed: a control or buffer made
// with new and never owned, a functor or event filter left behind on an object that
// outlives the window, a canvas image copied and dropped. The application object is still
// alive here, so Qt's one-time allocations stay reachable and are not counted; what is
// left over when the process ends is checked again at exit, against tests/sanitizer/lsan.supp.
TEST(WindowLeaks, CreatingAndClosingTheWindowLeavesNothing)
{
    for (int i = 0; i < 3; ++i) {
        OneWindow();
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer found leaks (see its report above)";
}

// Hides a fresh block from the leak checker: the only trace of it is its address with
// every bit flipped, which does not look like a pointer to it.
__attribute__((noinline)) std::uintptr_t HiddenBlock() { return ~reinterpret_cast<std::uintptr_t>(new int[16]); }

// Catches a sanitizer build whose leak checker is not running (detect_leaks=0, or a
// platform where it cannot work), which would make the test above pass without looking.
TEST(WindowLeaks, LeakCheckerIsLive)
{
    const std::uintptr_t hidden = HiddenBlock();
    std::fputs("WindowLeaks.LeakCheckerIsLive: the leak of 64 bytes reported next is deliberate\n", stderr);
    EXPECT_NE(__lsan_do_recoverable_leak_check(), 0);
    delete[] reinterpret_cast<int*>(~hidden);
}
} // namespace
#endif
