// SPDX-License-Identifier: MIT
// The presenter chooser with makers of the test's own in place of the X and Wayland ones, so
// that what it makes, where, and what it remembers can be seen without a server.

#include "CanvasMemory.h"
#include "Presenter.h"

#include <QEvent>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {
/// A box shown at a scale factor the test sets, which records what it is asked to have Qt
/// paint.
class TProbeBox final : public TPresentedBox {
public:
    qreal Ratio { 1 };
    std::vector<QRect> ShownThroughQt;

    void ShowThroughQt(const QRect& part) override { ShownThroughQt.push_back(part); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        if (metric == PdmDevicePixelRatioScaled)
            return qRound(Ratio * devicePixelRatioFScale());
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (metric == PdmDevicePixelRatioF_EncodedA || metric == PdmDevicePixelRatioF_EncodedB)
            return encodeMetricF(metric, Ratio);
#endif
        return TPresentedBox::metric(metric);
    }
};

/// A presenter that counts what it presents and fails when the test says so.
class TProbePresenter final : public TPresenter {
public:
    explicit TProbePresenter(const bool& failing)
        : Failing(failing)
    {
    }
    void Present(TDrawingSurface&, const TDamage&) override { ++Presents; }
    bool Failed() const override { return Failing; }
    int Presents { 0 };

private:
    const bool& Failing;
};

enum class TMaker { X, Wayland };

struct TMade {
    TMaker Maker;
    int Scale; // what the X maker was asked for; 1 for Wayland's
    WId Window;
    bool operator==(const TMade&) const = default;
};

class PresenterChooserTest : public ::testing::Test {
protected:
    QWidget Window;
    QWidget OtherWindow;
    TProbeBox& Box { *new TProbeBox };
    TCanvasMemory Memory;
    std::vector<TMade> Made; // every call of a maker, in order
    bool MakersSucceed { true };
    bool Failing { false }; // whether the presenters made report Failed()
    int Surfaces[2] {}; // told apart by their addresses, as Wayland's are
    int Surface { 0 }; // the window's surface now
    std::unique_ptr<TPresenterChooser> Chooser;

    void SetUp() override
    {
        Box.setParent(&Window);
        Box.resize(DrawSize, DrawSize);
        Window.winId();
        OtherWindow.winId();
    }

    void MakeChooser(bool onWayland)
    {
        TPresenterMakers makers;
        makers.OnWayland = onWayland;
        makers.X = [this](TPresentedBox& box, const TCanvasMemory& memory, int scale) {
            EXPECT_EQ(&box, &Box);
            EXPECT_EQ(&memory, &Memory);
            return Make(TMaker::X, scale);
        };
        makers.Wayland = [this](TPresentedBox&) { return Make(TMaker::Wayland, 1); };
        makers.SurfaceOf = [this](QWindow*) -> const void* { return &Surfaces[Surface]; };
        Chooser = std::make_unique<TPresenterChooser>(Box, Memory, std::move(makers));
    }

    std::unique_ptr<TPresenter> Make(TMaker maker, int scale)
    {
        Made.push_back({ maker, scale, Box.window()->winId() });
        if (!MakersSucceed)
            return nullptr;
        return std::make_unique<TProbePresenter>(Failing);
    }

    /// Chooses and presents a tick's damage; whether one of the makers' presenters showed it.
    bool PresentTick()
    {
        TDamage damage;
        damage.Add({ 0, 0, 48, 10 }); // three whole stripes, one run
        TPresenter& chosen = Chooser->Choose();
        chosen.Present(Memory.Surface(), damage);
        EXPECT_EQ(&chosen == Chooser->Current(), Chooser->Current() != nullptr);
        return Chooser->Current() != nullptr;
    }

    void MoveBoxTo(QWidget& window)
    {
        Box.setParent(&window);
        window.winId();
    }
};

// On X the canvas goes straight into the window at a whole scale factor, where the server
// widens each cell into a square; on Wayland the subsurface takes it at scale 1 alone. Where
// neither is tried, Qt paints the damaged parts, and no maker is asked.
TEST_F(PresenterChooserTest, TriesTheXPresenterAtWholeScalesAndWaylandsAtOne)
{
    struct TCase {
        bool OnWayland;
        qreal Ratio;
        bool Tried;
    } cases[] = {
        { false, 1, true },
        { false, 2, true },
        { false, 3, true },
        { false, 1.25, false },
        { false, 1.5, false },
        { false, 2.5, false },
        { true, 1, true },
        { true, 2, false },
        { true, 1.5, false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.OnWayland ? "Wayland" : "X") << " at " << c.Ratio);
        Made.clear();
        Box.ShownThroughQt.clear();
        Box.Ratio = c.Ratio;
        MakeChooser(c.OnWayland);
        EXPECT_EQ(PresentTick(), c.Tried);
        const WId window = Window.winId();
        if (!c.Tried) {
            EXPECT_TRUE(Made.empty());
            EXPECT_EQ(Box.ShownThroughQt, (std::vector<QRect> { QRect(), QRect(0, 0, 48, 10) }))
                << "Qt paints the damage";
        } else if (c.OnWayland) {
            EXPECT_EQ(Made, (std::vector<TMade> { { TMaker::Wayland, 1, window } }));
        } else {
            EXPECT_EQ(Made, (std::vector<TMade> { { TMaker::X, static_cast<int>(c.Ratio), window } }));
        }
    }
}

// A presenter that could not be made at one window and scale factor is not asked for there
// again, however often the box presents; another scale factor or another window is tried
// afresh, and going back to the first does not try it again.
TEST_F(PresenterChooserTest, RemembersWhereNoneCouldBeMadeAndTriesElsewhereAfresh)
{
    MakeChooser(false);
    MakersSucceed = false;
    EXPECT_FALSE(PresentTick());
    EXPECT_FALSE(PresentTick());
    EXPECT_FALSE(PresentTick());
    const WId first = Window.winId();
    ASSERT_EQ(Made, (std::vector<TMade> { { TMaker::X, 1, first } }));

    MakersSucceed = true;
    Box.Ratio = 2;
    EXPECT_TRUE(PresentTick());
    Box.Ratio = 1;
    EXPECT_FALSE(PresentTick());
    MoveBoxTo(OtherWindow);
    const WId second = OtherWindow.winId();
    ASSERT_NE(second, first);
    EXPECT_TRUE(PresentTick());
    EXPECT_EQ(
        Made, (std::vector<TMade> { { TMaker::X, 1, first }, { TMaker::X, 2, first }, { TMaker::X, 1, second } }));
    // The one made for the second window serves on, with no new one made.
    EXPECT_TRUE(PresentTick());
    EXPECT_EQ(Made.size(), 3u);
    EXPECT_EQ(static_cast<TProbePresenter*>(Chooser->Current())->Presents, 2);
}

// A presenter that reports that it failed may have left the last ticks unshown: the chooser
// drops it, has Qt paint the whole box at once, and shows every later tick through Qt's
// paint without asking for a presenter at that window and scale factor again.
TEST_F(PresenterChooserTest, DropsAFailedPresenterForQtsPaintWithAFullRepaint)
{
    MakeChooser(false);
    EXPECT_TRUE(PresentTick());
    EXPECT_TRUE(PresentTick());
    EXPECT_TRUE(Box.ShownThroughQt.empty());

    Failing = true;
    EXPECT_FALSE(PresentTick());
    ASSERT_FALSE(Box.ShownThroughQt.empty());
    EXPECT_EQ(Box.ShownThroughQt.front(), Box.rect()) << "the whole box first";
    EXPECT_EQ(Box.ShownThroughQt.back(), QRect(0, 0, 48, 10)) << "then the tick's damage";
    Box.ShownThroughQt.clear();
    EXPECT_FALSE(PresentTick());
    EXPECT_EQ(Box.ShownThroughQt, (std::vector<QRect> { QRect(), QRect(0, 0, 48, 10) })) << "no second full repaint";
    EXPECT_EQ(Made.size(), 1u);

    // Elsewhere a presenter is tried again.
    Failing = false;
    Box.Ratio = 2;
    EXPECT_TRUE(PresentTick());
    EXPECT_EQ(Made.size(), 2u);
}

// On Wayland, Qt makes the window a new surface each time it is shown: a failure on the old
// surface says nothing of the new, so hiding the window, or a presenter's surface going
// away, lets the chooser try afresh.
TEST_F(PresenterChooserTest, OnWaylandANewSurfaceIsTriedAfresh)
{
    MakeChooser(true);
    MakersSucceed = false;
    EXPECT_FALSE(PresentTick());
    EXPECT_FALSE(PresentTick());
    EXPECT_EQ(Made.size(), 1u);

    QEvent hide(QEvent::Hide);
    Chooser->WindowEvent(Window.windowHandle(), &hide);
    MakersSucceed = true;
    EXPECT_TRUE(PresentTick());
    EXPECT_EQ(Made.size(), 2u);
    EXPECT_EQ(Box.ShownThroughQt.back(), QRect(0, 0, 1, 1)) << "Qt commits the surface, which shows the subsurface";

    // A new surface under the same window: the subsurface lay on the old one.
    Surface = 1;
    QEvent expose(QEvent::Expose);
    Chooser->WindowEvent(Window.windowHandle(), &expose);
    EXPECT_EQ(Chooser->Current(), nullptr);
    EXPECT_TRUE(PresentTick());
    EXPECT_EQ(Made.size(), 3u);
}
} // namespace
