// SPDX-License-Identifier: MIT
// The paint box on a real Wayland compositor: each showing of the window gets a subsurface of its
// current surface that shows the ticks, read back with weston-screenshooter (Weston runs with
// --debug) and from libwayland's request log (WAYLAND_DEBUG=client, in ARDELUME_PROTOCOL_LOG).

#include "Unit1.h"
#include "WaylandPresenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <wayland-client.h>

#include <cstdint>
#include <memory>

namespace {
/// Runs the event loop until the window has ticked `count` more times.
bool RunTicks(TForm1& form, int count)
{
    int ticks = 0;
    const auto connection = QObject::connect(&form.Timer1, &TTimer::Tick, [&] { ++ticks; });
    const bool ran = QTest::qWaitFor([&] { return ticks >= count; }, 10000);
    QObject::disconnect(connection);
    return ran;
}

/// What the compositor shows now, or a null image where weston-screenshooter fails.
QImage Screenshot()
{
    QTemporaryDir folder;
    QProcess shooter;
    shooter.setWorkingDirectory(folder.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("WAYLAND_DEBUG"));
    shooter.setProcessEnvironment(environment);
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0)
        return {};
    const QStringList shots = QDir(folder.path()).entryList({ QStringLiteral("*.png") }, QDir::Files);
    return shots.isEmpty() ? QImage() : QImage(folder.filePath(shots.first())).convertToFormat(QImage::Format_RGB32);
}

/// Whether the canvas shows, pixel for pixel, anywhere in the screenshot. Its bottom row,
/// the burning band, is compared first: it rules out almost every place at its first pixels.
bool ShowsCanvas(const QImage& shot, const TDrawingSurface& canvas)
{
    constexpr int W = TDrawingSurface::Width, H = TDrawingSurface::Height;
    const auto rowMatches = [&](int left, int top, int y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(shot.constScanLine(top + y));
        for (int x = 0; x < W; ++x)
            if (((line[left + x] ^ canvas.Pixel(x, y)) & 0xFFFFFFu) != 0)
                return false;
        return true;
    };
    for (int top = 0; top + H <= shot.height(); ++top)
        for (int left = 0; left + W <= shot.width(); ++left) {
            int y = H - 1;
            while (y >= 0 && rowMatches(left, top, y))
                --y;
            if (y < 0)
                return true;
        }
    return false;
}

/// libwayland's log of the requests this process has sent, read on from where it was last read.
class TProtocolLog {
public:
    TProtocolLog()
        : File(qEnvironmentVariable("ARDELUME_PROTOCOL_LOG"))
    {
    }
    bool Open() { return File.open(QIODevice::ReadOnly); }
    QString Path() const { return File.fileName(); }
    QString ReadOn() { return QString::fromUtf8(File.readAll()); }

private:
    QFile File;
};

/// The subsurfaces that `requests` make, each as its surface's and its parent's object ids.
/// libwayland 1.21 writes an object as wl_surface@29, 1.23 as wl_surface#29.
QList<std::pair<std::uint32_t, std::uint32_t>> SubsurfacesMade(const QString& requests)
{
    static const QRegularExpression made(QStringLiteral(
        R"( -> wl_subcompositor[@#]\d+\.get_subsurface\(new id wl_subsurface[@#]\d+, wl_surface[@#](\d+), wl_surface[@#](\d+)\))"));
    QList<std::pair<std::uint32_t, std::uint32_t>> found;
    for (auto match = made.globalMatch(requests); match.hasNext();) {
        const auto m = match.next();
        found.append({ m.captured(1).toUInt(), m.captured(2).toUInt() });
    }
    return found;
}

/// Whether `requests` attach a buffer to the surface `id` and commit it.
bool AttachesAndCommits(const QString& requests, std::uint32_t id)
{
    const QString surface = QStringLiteral(R"( -> wl_surface[@#]%1\.)").arg(id);
    const QRegularExpression attach(surface + QStringLiteral(R"(attach\(wl_buffer[@#]\d+, 0, 0\))"));
    const QRegularExpression commit(surface + QStringLiteral(R"(commit\(\))"));
    const auto attached = attach.match(requests);
    return attached.hasMatch() && commit.match(requests, attached.capturedEnd()).hasMatch();
}

// Catches a subsurface that shows nothing or not the latest tick (never attached, never
// committed, placed off the box, left on the surface of an earlier showing), and one made on
// another surface than the window's, or more than once a showing: after each showing, the
// requests sent since must make one subsurface of the window's current surface and show
// buffers on it, and once the ticks stop the compositor must show the canvas as it is.
TEST(WaylandPresent, EachShowingOfTheWindowShowsTheTicksOnASubsurfaceOfItsOwn)
{
    ASSERT_EQ(QGuiApplication::platformName(), "wayland");
    TProtocolLog log;
    ASSERT_TRUE(log.Open()) << "no protocol log in ARDELUME_PROTOCOL_LOG: " << qPrintable(log.Path());
    const auto form = std::make_unique<TForm1>();

    for (int shown = 1; shown <= 3; ++shown) {
        SCOPED_TRACE("showing " + std::to_string(shown));
        if (shown > 1) {
            form->hide();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !form->windowHandle()->isExposed(); }, 5000));
        }
        log.ReadOn();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(RunTicks(*form, 8));

        const QString requests = log.ReadOn();
        wl_surface* window = TWaylandPresenter::SurfaceOf(form->windowHandle());
        ASSERT_NE(window, nullptr);
        const auto made = SubsurfacesMade(requests);
        ASSERT_EQ(made.size(), 1) << "subsurfaces made since the window was shown";
        EXPECT_EQ(made.first().second, wl_proxy_get_id(reinterpret_cast<wl_proxy*>(window)))
            << "the subsurface's parent is not the window's surface";
        EXPECT_TRUE(AttachesAndCommits(requests, made.first().first)) << "no buffer shown on the subsurface";

        // Stopped, so that the canvas stays as the last tick left it while the screen is read.
        // Where the compositor still held both buffers at the last tick, that tick's damage
        // waits for the next present, as it would for the next tick: each try presents first.
        form->Timer1.SetEnabled(false);
        QImage shot;
        const bool shows = QTest::qWaitFor(
            [&] {
                form->PaintBox1.Present();
                shot = Screenshot();
                return !shot.isNull() && ShowsCanvas(shot, form->PaintBox1.Canvas());
            },
            10000);
        const QString kept = QFileInfo(log.Path()).dir().filePath(QStringLiteral("wayland_present_%1.png").arg(shown));
        if (!shows && !shot.isNull())
            shot.save(kept);
        ASSERT_FALSE(shot.isNull()) << "weston-screenshooter took no screenshot";
        EXPECT_TRUE(shows) << "the compositor does not show the canvas as the last tick left it: " << qPrintable(kept);
        form->Timer1.SetEnabled(true);
    }
}
} // namespace
