// SPDX-License-Identifier: MIT
#pragma once

#include "CommandLine.h"

/// Runs the fire in the window that `options` names (the root window or a window id) until
/// that window goes (exit code 0), or says in one line why it cannot (non-zero). Needs a
/// QCoreApplication.
int RunScreenHack(const TCommandLine& options);
