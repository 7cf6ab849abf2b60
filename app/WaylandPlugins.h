// SPDX-License-Identifier: MIT
#pragma once

/// Before the application object is made, on Wayland alone: where the program's plugins for
/// Qt's Wayland client lie beside the program and were built for the Qt and Wayland client it
/// runs with, lets Qt find them and selects each kind that the user has not chosen.
void ChooseWaylandPlugins();
