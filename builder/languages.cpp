// The table of the languages mkinstaller writes installers in.
#include "languages.h"

#include "codepage.h"
#include "package_format.h"

// Built on first use and never changed, so references and pointers into it stay valid until the
// program ends. KitString's default argument takes entry 0, so the order matters.
const std::vector<Language>& KnownLanguages() {
    static const std::vector<Language> languages = {
        {"ru", "Russian", SETUP_LANGUAGE, "common-resources.res", "Да", "Нет", "Привет!",
         "Перед установкой программы %s согласитесь c:", "Установка %s", "ru-RU"},
        {"en", "English", 0x0409, "common-resources-en.res", "Yes", "No", "Hello!",
         "Before you install %s, please agree to the following:", "%s Setup", "en-US"},
    };
    return languages;
}

// Only the argument is lowered, so the table's codes must be lower case themselves.
const Language* FindLanguage(const std::string& code) {
    for (const Language& language : KnownLanguages())
        if (Lower(code) == language.code) return &language;
    return nullptr;
}

std::string KnownLanguageCodes() {
    const std::vector<Language>& all = KnownLanguages();
    std::string list;
    for (size_t i = 0; i < all.size(); ++i)
        list += std::string(i == 0 ? "" : i + 1 == all.size() ? " and " : ", ") + all[i].code;
    return list;
}

// A single replacement, not a loop: a name that itself contains %s is inserted as it stands. A
// format without %s comes back unchanged.
std::string FillName(const std::string& format, const std::string& name) {
    std::string text = format;
    const size_t slot = text.find("%s");
    if (slot != std::string::npos) text.replace(slot, 2, name);
    return text;
}
