// SPDX-License-Identifier: MIT
#include "FireModel.h"

// Runs one frame in fixed order: any pending blackening, then the diffusion pass, then the balls.
void TFireModel::RunTick(bool& clearPending, bool ballsOn)
{
    if (clearPending) {
        DrawingSurface().FillBlack();
        clearPending = false;
    }
    DiffuseAndDraw();
    if (ballsOn)
        for (int i = 1; i <= BallCount; ++i)
            MoveBall(i);
}

// Balls stay where they are.
void TFireModel::RunRepaint()
{
    DrawingSurface().FillBlack();
    DiffuseAndDraw();
}
