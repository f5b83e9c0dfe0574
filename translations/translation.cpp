#include "translations/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include <cstdlib>
#include <cstring>

namespace i18n {

Language languageOf(const char* lcAll, const char* lcMessages, const char* lang)
{
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value && *value)
            return std::strncmp(value, "ru", 2) == 0 ? Language::Russian : Language::English;
    }
    return Language::English;
}

Language languageFromEnvironment()
{
    return languageOf(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

Translation::Translation(Language language)
    : language_(language), ours_(std::make_unique<QTranslator>()), qt_(std::make_unique<QTranslator>())
{
    const QString suffix = language == Language::Russian ? QStringLiteral("ru") : QStringLiteral("en");
    // Built in by the build; a load that fails leaves the source texts,
    // which are English.
    (void)ours_->load(QStringLiteral(":/i18n/zvonkushka_%1.qm").arg(suffix));
    if (language == Language::Russian)
        qtLoaded_ = qt_->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

Translation::~Translation()
{
    if (installed_ && QCoreApplication::instance()) {
        QCoreApplication::removeTranslator(ours_.get());
        QCoreApplication::removeTranslator(qt_.get());
    }
}

QString Translation::text(const char* context, const char* source) const
{
    const QString translated = ours_->translate(context, source);
    return translated.isEmpty() ? QString::fromUtf8(source) : translated;
}

void Translation::install()
{
    if (installed_ || !QCoreApplication::instance())
        return;
    QCoreApplication::installTranslator(ours_.get());
    if (qtLoaded_)
        QCoreApplication::installTranslator(qt_.get());
    installed_ = true;
}

}  // namespace i18n
