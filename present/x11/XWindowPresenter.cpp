// SPDX-License-Identifier: MIT
#include "Presenter.h"
#include "ShmPresenter.h"

#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <utility>

namespace {
// The box's presenter on X: the puts go straight from the canvas into the top-level's window,
// at the box's place there in device pixels.
class TXWindowPresenter final : public TPresenter {
public:
    TXWindowPresenter(TPresentedBox& box, std::unique_ptr<TShmPresenter> puts)
        : Box(box)
        , Puts(std::move(puts))
    {
    }

    void GetReady() override { Puts->WaitUntilRead(); }

    void Present(TDrawingSurface&, const TDamage& damage) override
    {
        // Only what was drawn since the last present: the rest of the screen already shows the
        // canvas, because Qt's paints show it as it is too.
        const QPoint at = Box.mapTo(Box.window(), QPoint(0, 0)) * Puts->Scale();
        bool put = false;
        damage.ForEachRun([&](const TPixelRect& part) {
            Puts->Put(part, at.x(), at.y());
            put = true;
        });
        if (put)
            Puts->Finish();
    }

    void QtPaints(TDrawingSurface&, const TPixelRect&) override { Puts->QtDrew(); }

    bool Failed() const override { return Puts->Failed(); }

private:
    TPresentedBox& Box;
    std::unique_ptr<TShmPresenter> Puts;
};
} // namespace

std::unique_ptr<TPresenter> MakeXPresenter(TPresentedBox& box, const TCanvasMemory& memory, int scale)
{
    const WId id = box.window()->windowHandle()->winId();
    auto puts = TShmPresenter::Create(static_cast<std::uint32_t>(id), memory, scale);
    if (!puts)
        return nullptr;
    return std::make_unique<TXWindowPresenter>(box, std::move(puts));
}
