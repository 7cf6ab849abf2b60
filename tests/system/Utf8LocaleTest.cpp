// SPDX-License-Identifier: MIT
// Where the environment names no UTF-8 locale, the program takes a UTF-8 character type
// before Qt starts, and the other categories stay as given. Each case runs in a child
// process of its own, from an environment with no locale variable at all.

#include "Utf8Locale.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <langinfo.h>

namespace {
struct TLocaleCase {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> Environment;
    // What the messages and the numbers are in, as the C library names them, before and after.
    const char* Others;
};

// C.UTF-8 is the only UTF-8 locale that every system has: the C library carries it.
const TLocaleCase LocaleCases[] {
    // A fresh login with nothing set (env -i, a minimal root, a service).
    { "NothingSet", {}, "C" },
    // LC_ALL overrides LANG: the UTF-8 LANG must not leak into the messages.
    { "LcAllCOverUtf8Lang", { { "LC_ALL", "C" }, { "LANG", "C.UTF-8" } }, "C" },
    // A locale that is not installed: the C library gives "C" in every category.
    { "LocaleNotInstalled", { { "LANG", "xx_YY.ISO-8859-1" } }, "C" },
    // Only the character type is not UTF-8: the rest stays in the UTF-8 LANG.
    { "OnlyCharacterTypePosix", { { "LANG", "C.UTF-8" }, { "LC_CTYPE", "POSIX" } }, "C.UTF-8" },
    // Already UTF-8: nothing changes.
    { "Utf8Already", { { "LANG", "C.UTF-8" } }, "C.UTF-8" },
};

/// In the child: the environment of the case, the program's choice, and Qt started on it.
/// Ends with code 0 and nothing said where all is well.
[[noreturn]] void StartWith(const TLocaleCase& locale)
{
    for (const char* name : { "LC_ALL", "LANG", "LANGUAGE", "LC_CTYPE", "LC_MESSAGES", "LC_NUMERIC", "LC_COLLATE",
             "LC_TIME", "LC_MONETARY" })
        unsetenv(name);
    for (const auto& [name, value] : locale.Environment)
        setenv(name, value, 1);
    ChooseUtf8CharacterType();
    // As Qt starts.
    std::setlocale(LC_ALL, "");
    std::string faults;
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        faults += std::string("character encoding ") + nl_langinfo(CODESET) + "\n";
    for (const int category : { LC_MESSAGES, LC_NUMERIC }) {
        if (std::strcmp(std::setlocale(category, nullptr), locale.Others) != 0)
            faults += "category " + std::to_string(category) + " is in " + std::setlocale(category, nullptr) + "\n";
    }
    if (!faults.empty()) {
        std::fputs(faults.c_str(), stderr);
        std::exit(1);
    }
    // Qt, given this environment, has nothing to say.
    int argc = 1;
    char name[] = "locale_tests";
    char* argv[] = { name, nullptr };
    QCoreApplication application(argc, argv);
    std::exit(0);
}

// Names the case in what GoogleTest prints, rather than its bytes.
void PrintTo(const TLocaleCase& locale, std::ostream* out) { *out << locale.Name; }

class Utf8Locale : public testing::TestWithParam<TLocaleCase> { };

// Catches a character type Qt would still have to replace (and warn about), a choice made in
// the process only (which Qt's own setlocale from the environment undoes), LC_ALL left to
// override the choice, and the other categories moved along with the character type.
TEST_P(Utf8Locale, GivesQtAUtf8CharacterTypeAndKeepsTheRest)
{
    EXPECT_EXIT(StartWith(GetParam()), testing::ExitedWithCode(0), "^$");
}

INSTANTIATE_TEST_SUITE_P(Environments, Utf8Locale, testing::ValuesIn(LocaleCases),
    [](const testing::TestParamInfo<TLocaleCase>& info) { return std::string(info.param.Name); });
} // namespace
