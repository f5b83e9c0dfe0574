#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// zvonkushka --check: the data folder read as the piano reads it, by the same
// readers, so that a teacher learns before the lesson which files would be
// refused and why, and which part of each song the lessons take. Nothing is
// shown on screen and nothing sounds. The texts are in the user's language:
// they are translated through the application's translators, installed
// before a check runs.
namespace datacheck {

enum class Kind { Instruments, Help, Background, Song };

// The tune a lesson takes from a song.
struct TuneReport {
    int channel = 1;  // 1-16
    int track = 0;    // 0-based, the track of its first note
    QString trackName;
    int program = 0;
    std::size_t steps = 0;
    std::size_t maxKeys = 0;  // most keys in one step
    int lowestKey = 0;
    int highestKey = 0;
    double firstStepS = 0;
    double lengthS = 0;  // from the first step to the end of the last
};

struct FileReport {
    std::string file;  // the name as given
    Kind kind = Kind::Song;
    bool present = true;
    bool ok = false;
    QString reason;  // why it would be refused, or is absent; empty when ok
    QStringList details;   // what was read, in sentences
    QStringList warnings;  // read, but the teacher should know
    // Songs read.
    double lengthS = 0;
    std::vector<int> programs;  // every instrument the song plays, drums aside
    bool drums = false;
    std::optional<TuneReport> tune;
};

// The instrument table, the help text, the background and the six songs of
// `folder` (the working directory when empty), each by its usual name.
std::vector<FileReport> checkFolder(const std::string& folder);
// These song files, each by the path given.
std::vector<FileReport> checkSongs(const std::vector<std::string>& paths);

// A line for each file.
QString textReport(const std::vector<FileReport>& reports);
// A JSON object for each file, one a line.
QString jsonReport(const std::vector<FileReport>& reports);
// 0 when every file present would be read, 1 when one would be refused.
int exitStatus(const std::vector<FileReport>& reports);

// "C4" for MIDI note 60.
QString keyName(int key);

}  // namespace datacheck
