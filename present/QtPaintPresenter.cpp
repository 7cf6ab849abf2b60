// SPDX-License-Identifier: MIT
#include "Presenter.h"

namespace {
// Where no other way works: Qt paints the parts drawn on, through the box's paint event, into
// its backing store, and shows them as it shows any widget.
class TQtPaintPresenter final : public TPresenter {
public:
    explicit TQtPaintPresenter(TPresentedBox& box)
        : Box(box)
    {
    }

    void Present(TDrawingSurface&, const TDamage& damage) override
    {
        Box.ShowThroughQt({});
        damage.ForEachRun([this](const TPixelRect& part) {
            Box.ShowThroughQt(QRect(part.Left, part.Top, part.Right - part.Left, part.Bottom - part.Top));
        });
    }

private:
    TPresentedBox& Box;
};
} // namespace

std::unique_ptr<TPresenter> MakeQtPaintPresenter(TPresentedBox& box)
{
    return std::make_unique<TQtPaintPresenter>(box);
}
