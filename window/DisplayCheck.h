// SPDX-License-Identifier: MIT
#pragma once

// Qt's platform plugins end the program through qFatal, that is with an abort and a core
// dump, when no display can be opened, and libwayland prints its own errors past Qt's
// messages. These two calls bracket the creation of the application object: in between,
// such a failure prints one line on standard error that names what was tried, and exits
// with DisplayFailureExitCode instead, and the other messages are held back.

/// The exit code of a start without a display on which the window can be shown.
inline constexpr int DisplayFailureExitCode = 1;

/// Call just before creating the application object, with the program's arguments as they
/// are before Qt takes its own out of them.
void BeginOpeningDisplay(int argc, char* argv[]);
/// Call once the application object exists: fails in the same way where the platform has no
/// screen that the window can be drawn on, and otherwise passes on the messages held back.
void EndOpeningDisplay();
