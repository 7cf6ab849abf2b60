// SPDX-License-Identifier: MIT
#pragma once

/// Before the application object is made: where the program's own plugins for Qt's Wayland
/// client (present/wayland/plugins/) are found beside the program, built or installed, and fit the Qt
/// it runs with, lets Qt find them and selects each, unless the user has chosen one of that
/// kind: the shared-memory buffers, which spare the program EGL, and the dialog frame, which
/// shows no minimise or maximise button. Only where Qt and its Wayland client library are the
/// versions the plugins were built against: otherwise Qt's own frame shows, and the logging
/// category ardelume.wayland says why. Changes nothing for other platforms than Wayland.
void ChooseWaylandPlugins();
