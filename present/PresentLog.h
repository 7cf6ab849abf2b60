// SPDX-License-Identifier: MIT
#pragma once

#include <QLoggingCategory>

/// Where presenting says, at level info, which way pictures go to the screen and why.
Q_DECLARE_LOGGING_CATEGORY(PresentLog)
