#pragma once

#include <QString>
#include <QTranslator>

#include <memory>

// The language of the program's own texts (messages, error boxes, --help,
// the log), chosen from the locale the way gettext chooses it: LC_ALL, else
// LC_MESSAGES, else LANG, the first that is set and not empty. Russian for
// any Russian locale, English for everything else, "C" and no locale at all
// included. The Russian texts the window has always shown (its caption, the
// help panel's title and not-found line) are not translations and never
// change.
namespace i18n {

enum class Language { English, Russian };

// The choice from the three variables' values; a null or empty one counts
// as not set.
Language languageOf(const char* lcAll, const char* lcMessages, const char* lang);
Language languageFromEnvironment();

// The program's translations, built into it, and Qt's own for the same
// language where Debian installed them (qt6-translations-l10n: the texts of
// standard buttons such as OK). Usable before the application object
// exists, for what is printed before it (--help, a wrong command line);
// install() hands them to the application for tr() once it does.
class Translation {
public:
    explicit Translation(Language language);
    ~Translation();
    Translation(const Translation&) = delete;
    Translation& operator=(const Translation&) = delete;

    Language language() const { return language_; }
    // Whether Qt's own texts were found for the language (English needs none).
    bool haveQtTexts() const { return qtLoaded_; }

    // `source` in the chosen language, from `context` as lupdate filed it;
    // the source itself where there is no translation.
    QString text(const char* context, const char* source) const;

    // Makes them the application's translations; needs the application
    // object, and stays in force while this object lives.
    void install();

private:
    Language language_;
    std::unique_ptr<QTranslator> ours_;
    std::unique_ptr<QTranslator> qt_;
    bool qtLoaded_ = false;
    bool installed_ = false;
};

}  // namespace i18n
