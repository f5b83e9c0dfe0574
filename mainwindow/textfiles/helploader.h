#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QTextDocument;
class QThread;

namespace textfiles {

// Reads and decodes the help file for the help panel, no more of it than
// kMaxHelpBytes (helptext.h). A small file is read at once; laying out a text of tens of megabytes takes seconds, so a large
// one is prepared on a thread of its own and arrives later as a finished
// document. A newer load outdates an older one still under way: its result
// is dropped, so the panel always ends with the file as it was last read.
class HelpLoader : public QObject {
    Q_OBJECT
public:
    // Files above this size are prepared in the background.
    static constexpr qint64 kBackgroundBytes = 1024 * 1024;

    explicit HelpLoader(QObject* parent = nullptr);
    ~HelpLoader() override;

    // `path` as the system gives it, in bytes.
    void load(const std::string& path);

signals:
    // A small file's text, before load() returns.
    void textLoaded(const QString& text);
    // A large file's text laid out for a plain-text editor; the receiver
    // takes ownership.
    void documentLoaded(QTextDocument* document);
    // The file is missing, cannot be read or is no regular file.
    void notFound();

private:
    void loadInBackground(const std::string& path);
    void finish(std::unique_ptr<QTextDocument> document, quint64 generation);

    std::vector<std::unique_ptr<QThread>> workers_;  // finished ones are pruned
    quint64 generation_ = 0;
};

}  // namespace textfiles
