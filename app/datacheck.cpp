#include "app/datacheck.h"

#include "lessons/songtune.h"
#include "mainwindow/backgroundpicture.h"
#include "mainwindow/textfiles/helptext.h"
#include "mainwindow/textfiles/instrtable.h"
#include "platform/files/datafile.h"
#include "platform/songfile/songfile.h"
#include "platform/songfile/songscan.h"
#include "platform/text/guess.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <sys/stat.h>

namespace datacheck {
namespace {

constexpr int kSongButtons = 6;

// The sentences are marked with QT_TRANSLATE_NOOP("Check", ...) where they stand.
QString checkText(const char* text)
{
    return QCoreApplication::translate("Check", text);
}

QString pathOf(const std::string& path)
{
    return QFile::decodeName(path.c_str());
}

// Whether anything at all stands under the name, a dangling link too:
// such a name is a file that would be refused, not an absent one.
bool present(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

FileReport absent(const std::string& name, Kind kind)
{
    FileReport r;
    r.file = name;
    r.kind = kind;
    r.present = false;
    r.reason = checkText(QT_TRANSLATE_NOOP("Check", "there is no such file"));
    return r;
}

FileReport checkInstruments(const std::string& name, const std::string& path)
{
    if (!present(path))
        return absent(name, Kind::Instruments);
    FileReport r;
    r.file = name;
    r.kind = Kind::Instruments;
    const std::optional<textfiles::InstrumentTable> table = textfiles::readInstrumentFile(path);
    if (!table) {
        r.reason = checkText(QT_TRANSLATE_NOOP("Check", "it cannot be opened: not a regular file, no permission, or a read error; the piano shows "
                      "an error at start and the instrument buttons keep their defaults"));
        return r;
    }
    QStringList programs;
    for (int i = 0; i < table->valid; ++i)
        programs << QString::number(table->programs.at(static_cast<std::size_t>(i)));
    if (table->badLine) {
        r.reason = checkText(QT_TRANSLATE_NOOP("Check", "line %1 is not a whole number (%2): the piano shows an error at start, and instrument "
                      "buttons %1 to 12 keep their defaults"))
                       .arg(table->valid + 1)
                       .arg(textfiles::invalidIntegerMessage(*table->badLine));
        return r;
    }
    r.ok = true;
    r.details << checkText(QT_TRANSLATE_NOOP("Check", "%1 instruments, General MIDI programs %2")).arg(table->valid).arg(programs.join(u", "));
    if (table->valid < textfiles::kInstrumentCount)
        r.warnings << checkText(QT_TRANSLATE_NOOP("Check", "only %1 lines: instrument buttons %2 to 12 play program 0")).arg(table->valid).arg(
            table->valid + 1);
    return r;
}

FileReport checkHelp(const std::string& name, const std::string& path)
{
    if (!present(path))
        return absent(name, Kind::Help);
    FileReport r;
    r.file = name;
    r.kind = Kind::Help;
    const plat::Result<plat::FileHead> head = plat::readFileHead(path, textfiles::kMaxHelpBytes);
    if (!head) {
        r.reason = checkText(QT_TRANSLATE_NOOP("Check", "it cannot be read: not a regular file, no permission, or a read error; the help panel "
                      "says it is not found"));
        return r;
    }
    const std::vector<char>& bytes = head.value().bytes;
    const QString text = textfiles::helpTextForPanel(std::string_view(bytes.data(), bytes.size()), head.value().cut);
    r.ok = true;
    r.details << checkText(QT_TRANSLATE_NOOP("Check", "%1 lines of help")).arg(text.isEmpty() ? 0 : text.count(u'\n') + 1);
    if (head.value().cut)
        r.warnings << checkText(QT_TRANSLATE_NOOP("Check", "shown cut short: the file is larger than 4 MiB"));
    else if (text.endsWith(textfiles::helpCutNote(textfiles::HelpCut::TooManyLines)))
        r.warnings << checkText(QT_TRANSLATE_NOOP("Check", "shown cut short: it has more than 10000 lines"));
    return r;
}

FileReport checkBackground(const std::string& name, const std::string& path)
{
    if (!present(path))
        return absent(name, Kind::Background);
    FileReport r;
    r.file = name;
    r.kind = Kind::Background;
    const BackgroundPicture picture = readBackgroundPicture(path, 1);
    if (picture.state != BackgroundPicture::State::Loaded) {
        r.reason = picture.error.isEmpty() ? checkText(QT_TRANSLATE_NOOP("Check", "it cannot be read")) : picture.error;
        return r;
    }
    const QImage& image = picture.image.image();
    r.ok = true;
    r.details << checkText(QT_TRANSLATE_NOOP("Check", "a picture of %1 x %2 pixels")).arg(image.width()).arg(image.height());
    return r;
}

QString refusal(const plat::Error& e)
{
    switch (e.kind) {
    case plat::ErrorKind::NoFile: return checkText(QT_TRANSLATE_NOOP("Check", "there is no such file"));
    case plat::ErrorKind::TooLarge:
        return checkText(QT_TRANSLATE_NOOP("Check", "it is larger than %1 KiB")).arg(plat::kMaxSongFileBytes / 1024);
    case plat::ErrorKind::BadFile:
        return checkText(QT_TRANSLATE_NOOP("Check", "it is not a standard MIDI file, or a damaged one (%1)")).arg(QString::fromStdString(e.detail));
    default: return checkText(QT_TRANSLATE_NOOP("Check", "it cannot be read: not a regular file, no permission, or a read error"));
    }
}

double seconds(std::int64_t us)
{
    return static_cast<double>(us) / 1e6;
}

// `named`: the user named the file, so a missing one is refused too.
FileReport checkSong(const std::string& name, const std::string& path, bool named)
{
    FileReport r;
    r.file = name;
    r.kind = Kind::Song;
    const auto file = plat::readSongFile(path);
    if (!file) {
        r.present = named || file.error().kind != plat::ErrorKind::NoFile;
        r.reason = refusal(file.error());
        return r;
    }
    const auto plan = plat::scanSong(file.value());
    if (!plan) {
        r.reason = refusal(plan.error());
        return r;
    }
    r.ok = true;
    const plat::SongPlan& song = plan.value();
    r.lengthS = seconds(song.endUs);
    for (int ch = 0; ch < plat::kMidiChannels; ++ch) {
        const plat::ChannelSetup& setup = song.channels[static_cast<std::size_t>(ch)];
        if (!setup.sounds)
            continue;
        if (ch == plat::kDrumChannel) {
            r.drums = true;
            continue;
        }
        for (const plat::ProgramChoice& choice : setup.instruments)
            r.programs.push_back(choice.program);
    }
    std::sort(r.programs.begin(), r.programs.end());
    r.programs.erase(std::unique(r.programs.begin(), r.programs.end()), r.programs.end());

    QStringList programs;
    for (int p : r.programs)
        programs << QString::number(p);
    r.details << checkText(QT_TRANSLATE_NOOP("Check", "%1 s long")).arg(r.lengthS, 0, 'f', 1);
    if (!programs.isEmpty())
        r.details << (r.drums ? checkText(QT_TRANSLATE_NOOP("Check", "instruments %1 and drums")) : checkText(QT_TRANSLATE_NOOP("Check", "instruments %1"))).arg(programs.join(u", "));
    else if (r.drums)
        r.details << checkText(QT_TRANSLATE_NOOP("Check", "drums only"));

    const std::optional<songs::Tune> tune = songs::tuneOf(song);
    if (!tune) {
        r.warnings << checkText(QT_TRANSLATE_NOOP("Check", "no tune: plays to listen in the lessons"));
        return r;
    }
    TuneReport t;
    t.channel = tune->part.channel + 1;
    t.track = tune->part.track;
    if (t.track < 0) {
        // The channel of every track: the one its first note is in.
        for (const plat::SongEvent& e : song.events) {
            if (e.message.startsNote() && e.message.channel() == tune->part.channel) {
                t.track = e.track;
                break;
            }
        }
    }
    if (t.track >= 0 && static_cast<std::size_t>(t.track) < song.trackNames.size())
        t.trackName = plat::text::decodeUtf8OrCp1251(song.trackNames[static_cast<std::size_t>(t.track)]);
    t.program = tune->program;
    t.steps = tune->steps.size();
    t.lowestKey = 127;
    t.highestKey = 0;
    for (const melody::Step& step : tune->steps) {
        t.maxKeys = std::max(t.maxKeys, step.keys.size());
        t.lowestKey = std::min(t.lowestKey, step.keys.front());
        t.highestKey = std::max(t.highestKey, step.keys.back());
    }
    t.firstStepS = seconds(tune->steps.front().atUs);
    t.lengthS = seconds(tune->steps.back().endUs - tune->steps.front().atUs);
    // Numbered from 1 here, as sequencers show tracks.
    r.details << checkText(QT_TRANSLATE_NOOP("Check", "the lessons' tune: track %1 \"%2\", channel %3, instrument %4, steps: %5, keys in one step: at "
                    "most %6, %7 to %8, the first at %9 s"))
                     .arg(t.track + 1)
                     .arg(t.trackName)
                     .arg(t.channel)
                     .arg(t.program)
                     .arg(t.steps)
                     .arg(t.maxKeys)
                     .arg(keyName(t.lowestKey), keyName(t.highestKey))
                     .arg(t.firstStepS, 0, 'f', 1);
    if (t.firstStepS > 60)
        r.warnings << checkText(QT_TRANSLATE_NOOP("Check", "the tune begins after %1 s: the lesson waits that long for its first key")).arg(
            t.firstStepS, 0, 'f', 0);
    r.tune = t;
    return r;
}

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Instruments: return "instruments";
    case Kind::Help: return "help";
    case Kind::Background: return "background";
    case Kind::Song: break;
    }
    return "song";
}

}  // namespace

QString keyName(int key)
{
    static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return QString::fromLatin1(kNames[key % 12]) + QString::number(key / 12 - 1);
}

std::vector<FileReport> checkFolder(const std::string& folder)
{
    std::vector<FileReport> out;
    out.push_back(checkInstruments("instr.ini", plat::fileInFolder(folder, "instr.ini")));
    out.push_back(checkHelp("help.tx", plat::fileInFolder(folder, "help.tx")));
    out.push_back(checkBackground("fon.bmp", plat::fileInFolder(folder, "fon.bmp")));
    for (int song = 1; song <= kSongButtons; ++song) {
        const std::string name = std::to_string(song) + ".mid";
        out.push_back(checkSong(name, plat::fileInFolder(folder, name), false));
    }
    return out;
}

std::vector<FileReport> checkSongs(const std::vector<std::string>& paths)
{
    std::vector<FileReport> out;
    for (const std::string& path : paths)
        out.push_back(checkSong(path, path, true));
    return out;
}

QString textReport(const std::vector<FileReport>& reports)
{
    QString text;
    for (const FileReport& r : reports) {
        QStringList parts;
        if (!r.present)
            parts << checkText(QT_TRANSLATE_NOOP("Check", "absent"));
        else if (!r.ok)
            parts << checkText(QT_TRANSLATE_NOOP("Check", "refused: %1")).arg(r.reason);
        else
            parts << checkText(QT_TRANSLATE_NOOP("Check", "read"));
        parts << r.details << r.warnings;
        text += pathOf(r.file) + QStringLiteral(": ") + parts.join(QStringLiteral("; ")) + u'\n';
    }
    return text;
}

QString jsonReport(const std::vector<FileReport>& reports)
{
    QString text;
    for (const FileReport& r : reports) {
        QJsonObject o;
        o["file"] = pathOf(r.file);
        o["kind"] = QString::fromLatin1(kindName(r.kind));
        o["present"] = r.present;
        o["ok"] = r.ok;
        o["reason"] = r.ok ? QString() : r.reason;
        o["details"] = QJsonArray::fromStringList(r.details);
        o["warnings"] = QJsonArray::fromStringList(r.warnings);
        if (r.kind == Kind::Song && r.ok) {
            o["length_s"] = r.lengthS;
            QJsonArray programs;
            for (int p : r.programs)
                programs.append(p);
            o["programs"] = programs;
            o["drums"] = r.drums;
            if (r.tune) {
                const TuneReport& t = *r.tune;
                o["tune"] = QJsonObject{{"channel", t.channel},
                                        {"track", t.track},
                                        {"track_name", t.trackName},
                                        {"program", t.program},
                                        {"steps", static_cast<qint64>(t.steps)},
                                        {"max_keys", static_cast<qint64>(t.maxKeys)},
                                        {"lowest_key", t.lowestKey},
                                        {"highest_key", t.highestKey},
                                        {"first_step_s", t.firstStepS},
                                        {"length_s", t.lengthS}};
            } else {
                o["tune"] = QJsonValue::Null;
            }
        } else if (r.kind == Kind::Song) {
            o["tune"] = QJsonValue::Null;
        }
        text += QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + u'\n';
    }
    return text;
}

int exitStatus(const std::vector<FileReport>& reports)
{
    const bool refused = std::any_of(reports.begin(), reports.end(), [](const FileReport& r) { return r.present && !r.ok; });
    return refused ? 1 : 0;
}

}  // namespace datacheck
