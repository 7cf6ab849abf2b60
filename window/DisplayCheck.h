#pragma once

// Qt's platform plugins end the program through qFatal, that is with an abort and a core
// dump, when no display can be opened. These two calls bracket the creation of the
// application object: in between, that failure prints one line on standard error and
// exits with DisplayFailureExitCode instead, and Qt's other messages are held back.

/// The exit code of a start without a display.
inline constexpr int DisplayFailureExitCode = 1;

/// Call just before creating the application object.
void BeginOpeningDisplay();
/// Call once the application object exists: passes on the messages held back meanwhile.
void EndOpeningDisplay();
