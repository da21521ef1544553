#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace platform {

/// The system's requests that the program end (an interrupt from the terminal, a termination
/// from the session or a service manager), turned into a signal of the GUI thread, so that the
/// program ends through its own shutdown instead of dying where it stands. While one instance
/// exists the requests no longer end the process by themselves. GUI thread.
class StopRequests : public QObject {
    Q_OBJECT

public:
    explicit StopRequests(QObject* parent = nullptr);
    ~StopRequests() override;

    /// False when the system refused; the requests then end the process as before.
    bool isWatching() const;

signals:
    /// Once for each request that arrives; `name` is the system's name for it, such as "SIGTERM".
    void stopRequested(const QString& name);

private:
    struct Watch;
    std::unique_ptr<Watch> m_watch;
};

}
