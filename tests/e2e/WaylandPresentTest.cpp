// SPDX-License-Identifier: MIT
// The paint box on a real Wayland compositor: ticks go to a subsurface made once for each
// surface that Qt gives the window (a new one each time it is shown again), with no protocol
// error, which would end the whole program through Qt's connection.

#include "Unit1.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {
int SubsurfacesMade = 0;
QtMessageHandler Previous = nullptr;

void CountSubsurfaces(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && std::strcmp(context.category, "ardelume.present") == 0
        && message.contains(QLatin1String("Wayland subsurface")))
        ++SubsurfacesMade;
    Previous(type, context, message);
}

/// Runs the event loop until the window has ticked `count` more times.
bool RunTicks(TForm1& form, int count)
{
    int ticks = 0;
    const auto connection = QObject::connect(&form.Timer1, &TTimer::Tick, [&] { ++ticks; });
    const bool ran = QTest::qWaitFor([&] { return ticks >= count; }, 10000);
    QObject::disconnect(connection);
    return ran;
}

TEST(WaylandPresent, EachShowingOfTheWindowGetsASubsurfaceOfItsOwn)
{
    ASSERT_EQ(QGuiApplication::platformName(), "wayland");
    QLoggingCategory::setFilterRules(QStringLiteral("ardelume.present.info=true"));
    Previous = qInstallMessageHandler(CountSubsurfaces);
    const auto form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(RunTicks(*form, 8));
    EXPECT_EQ(SubsurfacesMade, 1);

    for (int shown = 2; shown <= 3; ++shown) {
        form->hide();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->windowHandle()->isExposed(); }, 5000));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(RunTicks(*form, 8));
        EXPECT_EQ(SubsurfacesMade, shown) << "after showing the window again";
    }
    qInstallMessageHandler(Previous);
}
} // namespace
