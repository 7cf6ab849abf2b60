// SPDX-License-Identifier: MIT
#pragma once

/// Before any application object is made: where the locale that the environment names has
/// no UTF-8 character type, names its UTF-8 form (or C.UTF-8) for LC_CTYPE alone in the
/// environment, and each other category outright as it was.
void ChooseUtf8CharacterType();
