#pragma once

#include <QIcon>

/// The program's icon: a glowing ember in the fire's own colours, drawn at start-up, so that
/// no image file has to be shipped or read.
QIcon FireIcon();
