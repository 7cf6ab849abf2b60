// SPDX-License-Identifier: MIT
#pragma once

/// Before the application object is made: where the program's own shared-memory buffer
/// plugin for Qt's Wayland client is found beside the program (built or installed) and fits
/// the Qt it runs with, lets Qt find it and selects it, unless the user has chosen a
/// client-buffer integration. Changes nothing for other platforms than Wayland.
void ChooseWaylandBuffers();
