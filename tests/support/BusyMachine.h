#pragma once

// Processes that keep every core busy while a test runs, as a shared machine
// or a laptop in the middle of a build would: what a user starts must still
// work when the program gets only a share of the processor.
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

class BusyMachine
{
public:
    BusyMachine()
    {
        const int count = 2 * std::max(1, QThread::idealThreadCount());
        for (int i = 0; i < count; ++i) {
            auto spinner = std::make_unique<QProcess>();
            spinner->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            if (spinner->waitForStarted())
                m_spinners.push_back(std::move(spinner));
        }
    }
    ~BusyMachine()
    {
        for (auto &spinner : m_spinners) {
            spinner->kill();
            spinner->waitForFinished();
        }
    }
    BusyMachine(const BusyMachine &) = delete;
    BusyMachine &operator=(const BusyMachine &) = delete;

    int spinners() const { return int(m_spinners.size()); }

private:
    std::vector<std::unique_ptr<QProcess>> m_spinners;
};
