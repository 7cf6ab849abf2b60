// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What the program makes sure of before it opens anything: the process it was started as
// may lack what every library takes for granted.

/// Opens /dev/null as standard input, output or error where the program was started with
/// that descriptor closed, so that the next file or socket opened does not become it (the X
/// connection taking descriptor 2 would carry every warning into the X protocol stream).
void OpenStandardStreams();

/// The descriptors the program holds open while running (the X or Wayland connection, the
/// timer, the canvas, Qt's and GLib's wake-ups) come to about a dozen; this is the limit it
/// asks for, with room for the files that fonts and plugins open while it starts.
inline constexpr int NeededDescriptors = 32;

/// Raises the soft limit on open files to NeededDescriptors where it is lower and the hard
/// limit allows; where it does not, says so in one line and exits with code 1, before a
/// library fails on a descriptor it cannot get.
void EnsureDescriptors();

/// Where no session bus is set up (no DBUS_SESSION_BUS_ADDRESS, no bus socket in the
/// runtime directory), libdbus would start one for the X display when Qt asks for it, which
/// outlives the program. The program needs none, so there it tells libdbus that there is none.
void KeepSessionBusFromStarting();

/// Has a write to a display server that has gone fail with EPIPE rather than end the program
/// by SIGPIPE: libxcb writes with plain writev, and a server that dies between two of its
/// reads would otherwise kill the program silently, before the lost connection is reported.
void IgnoreBrokenPipes();

/// Under a limit on the address space (ulimit -v), has every thread allocate from the one
/// heap: glibc gives each new thread a heap of its own that reserves 64 MB of addresses, and a
/// thread that cannot get one fails every allocation (GLib then recurses in reporting it).
void FitMemoryLimit();

/// Prints "ardelume: <message>" on standard error, as one line.
void PrintError(const std::string& message);

/// Ends the program with "ardelume: out of memory for <what>" and exit code 1, where memory
/// whose size the outside world sets (a scale factor, another program's window) cannot be had.
[[noreturn]] void ExitOutOfMemory(const std::string& what);
