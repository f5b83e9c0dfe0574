#include "tools/songgen/instruments.h"

#include <array>
#include <cctype>
#include <string>

namespace songgen {

namespace {

// In General MIDI order, so the index is the program number.
constexpr std::array<std::string_view, 128> kNames = {
    "piano", "bright_piano", "electric_grand_piano", "honky_tonk_piano",
    "electric_piano_1", "electric_piano_2", "harpsichord", "clavinet",
    "celesta", "glockenspiel", "music_box", "vibraphone",
    "marimba", "xylophone", "tubular_bells", "dulcimer",
    "drawbar_organ", "percussive_organ", "rock_organ", "church_organ",
    "reed_organ", "accordion", "harmonica", "tango_accordion",
    "nylon_guitar", "steel_guitar", "jazz_guitar", "clean_guitar",
    "muted_guitar", "overdriven_guitar", "distortion_guitar", "guitar_harmonics",
    "acoustic_bass", "finger_bass", "pick_bass", "fretless_bass",
    "slap_bass_1", "slap_bass_2", "synth_bass_1", "synth_bass_2",
    "violin", "viola", "cello", "contrabass",
    "tremolo_strings", "pizzicato_strings", "harp", "timpani",
    "strings", "slow_strings", "synth_strings_1", "synth_strings_2",
    "choir_aahs", "voice_oohs", "synth_voice", "orchestra_hit",
    "trumpet", "trombone", "tuba", "muted_trumpet",
    "french_horn", "brass_section", "synth_brass_1", "synth_brass_2",
    "soprano_sax", "alto_sax", "tenor_sax", "baritone_sax",
    "oboe", "english_horn", "bassoon", "clarinet",
    "piccolo", "flute", "recorder", "pan_flute",
    "blown_bottle", "shakuhachi", "whistle", "ocarina",
    "square_lead", "sawtooth_lead", "calliope_lead", "chiff_lead",
    "charang_lead", "voice_lead", "fifths_lead", "bass_lead",
    "new_age_pad", "warm_pad", "polysynth_pad", "choir_pad",
    "bowed_pad", "metallic_pad", "halo_pad", "sweep_pad",
    "rain", "soundtrack", "crystal", "atmosphere",
    "brightness", "goblins", "echoes", "sci_fi",
    "sitar", "banjo", "shamisen", "koto",
    "kalimba", "bagpipe", "fiddle", "shanai",
    "tinkle_bell", "agogo", "steel_drums", "woodblock",
    "taiko_drum", "melodic_tom", "synth_drum", "reverse_cymbal",
    "guitar_fret_noise", "breath_noise", "seashore", "bird_tweet",
    "telephone_ring", "helicopter", "applause", "gunshot",
};

std::string normalized(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (const char c : name)
        out += (c == '-' || c == ' ') ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::optional<int> programForInstrument(std::string_view name)
{
    const std::string wanted = normalized(name);
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == wanted)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

std::string_view instrumentName(int program)
{
    if (program < 0 || program >= static_cast<int>(kNames.size()))
        return {};
    return kNames[static_cast<std::size_t>(program)];
}

}  // namespace songgen
