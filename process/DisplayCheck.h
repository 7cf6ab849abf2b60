// SPDX-License-Identifier: MIT
#pragma once

#include <string>

struct xcb_connection_t;

// Calls that bracket the making of the application object and of the first window: a display
// that cannot be opened ends the program with one line that names what was tried, and
// DisplayFailureExitCode; the libraries' own messages are held back meanwhile.

/// The exit code of a start without a display on which the window can be shown.
inline constexpr int DisplayFailureExitCode = 1;

/// The scale factors the window is shown at: at 8 its picture takes about what an 8K screen's
/// frame does (a hundred megabytes); below a tenth its 520 cells would share a few dozen
/// pixels, and at none at all there is no window.
inline constexpr double LowestScaleFactor = 0.1;
inline constexpr double HighestScaleFactor = 8;

/// Call just before creating the application object, with the program's arguments as they
/// are before Qt takes its own out of them.
void BeginOpeningDisplay(int argc, char* argv[]);
/// Call once the application object exists: fails in the same way where the platform has no
/// screen that the window can be drawn on, or where the screen's scale factor (QT_SCALE_FACTOR
/// times the screen's own) lies outside LowestScaleFactor to HighestScaleFactor.
void EndOpeningDisplay();
/// Call once the first window has been shown: passes on the messages held back, and what
/// libraries wrote to standard error meanwhile.
void EndShowingWindow();
/// Call before a line of the program's own that ends a start between BeginOpeningDisplay and
/// EndShowingWindow: puts standard error back, without what was held.
void DropHeldMessages();

/// From BeginOpeningDisplay on, a broken connection to the X display or to the Wayland
/// compositor ends the program with one line, "ardelume: lost the connection to <what>", and
/// exit code DisplayFailureExitCode.
[[noreturn]] void LoseConnection(const char* what);

/// xcb_connect, but where the X server refuses the connection (its authorization, for one),
/// the server's reason goes into `refusal` instead of onto standard error, where libxcb
/// writes it; `refusal` is empty otherwise.
xcb_connection_t* ConnectToX(const char* display, int* screen, std::string& refusal);
