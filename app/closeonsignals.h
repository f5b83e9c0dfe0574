#pragma once

#include <QObject>

#include <array>

class QSocketNotifier;

// Turns the termination signals a desktop sends at logout, or that kill
// sends, into an ordinary close request, so shutdown runs its steps.
class CloseOnSignals : public QObject {
    Q_OBJECT
public:
    explicit CloseOnSignals(QObject* parent = nullptr);
    ~CloseOnSignals() override;

signals:
    void closeRequested();

private:
    std::array<int, 2> pipe_{-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};
