// SPDX-License-Identifier: MIT
#pragma once

/// Before any application object is made: where the locale that the environment names has
/// no UTF-8 character type (no locale set at all, LANG=C, a locale that is not installed),
/// names the UTF-8 form of it for LC_CTYPE alone, or C.UTF-8, in the environment. Qt needs a
/// UTF-8 character type and takes one itself in the same way, but newer versions say so on
/// standard error, four lines at every start. The other categories (messages, numbers,
/// sorting...) stay what they were, now each named outright.
void ChooseUtf8CharacterType();
