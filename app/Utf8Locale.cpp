// SPDX-License-Identifier: MIT
#include "Utf8Locale.h"

#include <clocale>
#include <cstdlib>
#include <string>

#include <langinfo.h>
#include <strings.h>

namespace {
struct TCategory {
    int Id;
    const char* Variable;
};

// Every category but LC_CTYPE, for which the program picks a name of its own.
constexpr TCategory OtherCategories[] {
    { LC_COLLATE, "LC_COLLATE" },
    { LC_MONETARY, "LC_MONETARY" },
    { LC_NUMERIC, "LC_NUMERIC" },
    { LC_TIME, "LC_TIME" },
    { LC_MESSAGES, "LC_MESSAGES" },
#ifdef LC_PAPER
    { LC_PAPER, "LC_PAPER" },
    { LC_NAME, "LC_NAME" },
    { LC_ADDRESS, "LC_ADDRESS" },
    { LC_TELEPHONE, "LC_TELEPHONE" },
    { LC_MEASUREMENT, "LC_MEASUREMENT" },
    { LC_IDENTIFICATION, "LC_IDENTIFICATION" },
#endif
};

bool CharacterTypeIsUtf8()
{
    const char* codeset = nl_langinfo(CODESET);
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
}

/// The UTF-8 form of the character type's locale ("de_DE.ISO-8859-1" gives "de_DE.UTF-8"),
/// where it is installed, or else C.UTF-8, which the C library always has; empty where
/// neither is there.
std::string Utf8CharacterType()
{
    std::string name = std::setlocale(LC_CTYPE, nullptr);
    name = name.substr(0, name.find_first_of(".@")) + ".UTF-8";
    for (const std::string& candidate : { name, std::string("C.UTF-8") }) {
        if (std::setlocale(LC_CTYPE, candidate.c_str()) && CharacterTypeIsUtf8())
            return candidate;
    }
    return {};
}
} // namespace

void ChooseUtf8CharacterType()
{
    // As Qt itself starts: the locale that the environment names, or "C" in every category
    // where one of them cannot be loaded.
    std::setlocale(LC_ALL, "");
    if (CharacterTypeIsUtf8())
        return;
    const std::string characterType = Utf8CharacterType();
    if (characterType.empty())
        return; // Qt cannot do better, and says so.
    // Qt sets the locale from the environment again, so the choice goes there. LC_ALL would
    // override it, so what LC_ALL (or a locale that failed to load) gave each category is
    // named for it alone.
    for (const TCategory& category : OtherCategories)
        setenv(category.Variable, std::setlocale(category.Id, nullptr), 1);
    unsetenv("LC_ALL");
    setenv("LC_CTYPE", characterType.c_str(), 1);
    std::setlocale(LC_ALL, "");
}
