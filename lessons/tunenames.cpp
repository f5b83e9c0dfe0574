#include "lessons/tunenames.h"

#include "platform/text/guess.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

namespace melody {
namespace {

// Where a listed word must stand in one of the name's words.
enum class At {
    Start,   // "voice" in "voices"
    Inside,  // anywhere: words sequencers glue to others ("SignLead", "LeadVox")
    Whole,   // short words that begin others: "rh" (Rhodes), "acc" (accordion)
};

struct Word {
    const char16_t* text;
    int weight;
    At at = At::Start;
};

// The weights: a word that names the tune outweighs one that only says
// which hand, and an accompaniment's word cancels a tune's. The left hand
// counts neither way: a beginner's piece may give it the tune, and a
// piano's right hand wins over it by its own word.
constexpr int kTune = 2;
constexpr int kRight = 1;
constexpr int kBacking = -2;

constexpr std::array kWords{
    // The tune.
    Word{u"melod", kTune, At::Inside},   Word{u"мелоди", kTune, At::Inside}, Word{u"lead", kTune, At::Inside},
    Word{u"solo", kTune, At::Inside},    Word{u"соло", kTune},         Word{u"vocal", kTune, At::Inside},
    Word{u"вокал", kTune, At::Inside},   Word{u"voice", kTune},        Word{u"vox", kTune, At::Inside},
    Word{u"голос", kTune},         Word{u"sing", kTune, At::Whole},    Word{u"singer", kTune}, Word{u"singing", kTune, At::Whole},         Word{u"tune", kTune},
    Word{u"theme", kTune},         Word{u"напев", kTune},        Word{u"canto", kTune},
    Word{u"gesang", kTune},        Word{u"stimme", kTune},       Word{u"voz", kTune, At::Whole},
    // The hands of a piano part.
    Word{u"right", kRight},        Word{u"rh", kRight, At::Whole},          Word{u"прав", kRight},
    // The accompaniment.
    Word{u"harmon", kBacking, At::Inside}, Word{u"гармон", kBacking, At::Inside}, Word{u"backing", kBacking, At::Inside},
    Word{u"back", kBacking},       Word{u"chord", kBacking, At::Inside}, Word{u"аккорд", kBacking, At::Inside},
    Word{u"accomp", kBacking, At::Inside}, Word{u"аккомп", kBacking, At::Inside}, Word{u"acc", kBacking, At::Whole},
    Word{u"bass", kBacking},       Word{u"base", kBacking, At::Whole},      Word{u"бас", kBacking},
    Word{u"baixo", kBacking},      Word{u"bajo", kBacking},      Word{u"drum", kBacking, At::Inside},
    Word{u"ударн", kBacking, At::Inside}, Word{u"барабан", kBacking, At::Inside}, Word{u"perc", kBacking},
    Word{u"rhythm", kBacking, At::Inside}, Word{u"rythm", kBacking, At::Inside}, Word{u"ритм", kBacking, At::Inside},
    Word{u"strum", kBacking, At::Inside}, Word{u"plectrum", kBacking, At::Inside}, Word{u"arpeg", kBacking, At::Inside},
    Word{u"арпедж", kBacking, At::Inside}, Word{u"arp", kBacking, At::Whole},     Word{u"pad", kBacking},
    Word{u"walk", kBacking},       Word{u"fill", kBacking},      Word{u"comp", kBacking, At::Whole},
    Word{u"echo", kBacking},       Word{u"counter", kBacking},   Word{u"oohs", kBacking, At::Inside},
    Word{u"aahs", kBacking, At::Inside},
};

// Words that begin like one of the list's and mean something else: the
// instruments melodica and bassoon.
constexpr std::array kNotWords{u"melodica", u"мелодика", u"bassoon"};

// The words of a name, in lower case; "Piano-RH", "Solo_1" and "Right(hand)"
// split where a letter is followed by anything else.
QStringList wordsOf(const QString& name)
{
    QStringList words;
    QString word;
    for (const QChar c : name) {
        if (c.isLetter()) {
            word += c.toLower();
        } else if (!word.isEmpty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.push_back(word);
    return words;
}

bool excluded(const QString& word)
{
    for (const char16_t* no : kNotWords) {
        if (word.startsWith(QStringView(no)))
            return true;
    }
    return false;
}

}  // namespace

int tuneNameScore(std::string_view name)
{
    const QStringList words = wordsOf(plat::text::decodeUtf8OrCp1251(name));
    int score = 0;
    for (const Word& w : kWords) {
        const QStringView text(w.text);
        for (const QString& word : words) {
            if (excluded(word))
                continue;
            const bool found = w.at == At::Inside  ? word.contains(text)
                               : w.at == At::Start ? word.startsWith(text)
                                                   : word == text;
            if (found) {
                score += w.weight;
                break;  // a word counts once, however often the name says it
            }
        }
    }
    return score;
}

}  // namespace melody
