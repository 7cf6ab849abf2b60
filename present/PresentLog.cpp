// SPDX-License-Identifier: MIT
#include "PresentLog.h"

// Defines the presenting log category, whose info messages stay off until Qt logging rules enable
// them.
Q_LOGGING_CATEGORY(PresentLog, "ardelume.present", QtWarningMsg)
