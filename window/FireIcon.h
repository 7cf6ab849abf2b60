// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

#include <array>

/// The sizes the window's icon carries.
inline constexpr std::array WindowIconSizes { 16, 32, 48, 64 };

/// The program's icon, the same one that is installed into the icon theme for the desktop
/// entry: a flame over a hot band with two fire balls, built into the program as a resource.
QIcon FireIcon();
