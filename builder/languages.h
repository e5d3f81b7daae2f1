// The languages an installer speaks: their Windows ids, the kit's file of shared resources for each, and the texts the builder writes in them.
#ifndef MKINSTALLER_LANGUAGES_H
#define MKINSTALLER_LANGUAGES_H

#include <cstdint>
#include <string>
#include <vector>

struct Language {
    const char* code;  // as Languages lists it
    const char* name;  // as messages name it
    uint16_t id;       // the Windows language id its resources are tagged with
    const char* sharedResources;  // the kit's file of its messages and shared dialogs
    // The welcome dialog's two answers and its greeting's text until the installer sets it.
    const char* yes;
    const char* no;
    const char* greetingPlaceholder;
    // With %s for the product name: the default intro, and the version block's default description.
    const char* introFormat;
    const char* descriptionFormat;
    // The BCP 47 tag winget's manifests name the language by.
    const char* locale;
};

// Resources tagged with no language: the loader finds them whatever the user's language is.
const uint16_t kNeutralLanguage = 0;

// Every language mkinstaller knows, Russian (the default) first.
const std::vector<Language>& KnownLanguages();

// The language of that code in any letter case; nullptr when mkinstaller knows none.
const Language* FindLanguage(const std::string& code);

// "ru and en", "ru, en and uk": the codes of every known language, as messages list them.
std::string KnownLanguageCodes();

// The format with its first %s replaced by name, which is never read as a format itself.
std::string FillName(const std::string& format, const std::string& name);

#endif
