/*
 * Turns finished entries into download jobs, runs them through a DownloadQueue and reports on
 * them. DownloadFinishedEntry plans a job from the entry, the settings and what record() gives for
 * its key, then queues it. The queue's progress becomes a status text, each job that completed is
 * written to the ini section under its key with its relative path, and idle is emitted once the
 * queue has nothing left.
 */
#include "SongDownloads.h"

#include <QCoreApplication>
#include <QLocale>

namespace kalvuno {

SongDownloads::SongDownloads(IniFile &records, QString recordSection, std::unique_ptr<MediaFetcher> fetcher,
                             QObject *parent)
    : QObject(parent), m_records(records), m_section(std::move(recordSection)), m_queue(std::move(fetcher))
{
    connect(&m_queue, &DownloadQueue::progress, this, [this](const DownloadJob &job, qint64 received, qint64 total) {
        emit progressText(downloadProgressText(job.title, received, total));
    });
    connect(&m_queue, &DownloadQueue::finished, this, &SongDownloads::finished);
}

bool SongDownloads::DownloadFinishedEntry(const FinishedEntry &entry, const DownloadSettings &settings)
{
    const auto job = planDownload(entry, settings, record(entry.key));
    const bool wasIdle = m_queue.isIdle();
    if (!job || !m_queue.enqueue(*job))
        return false;
    // Only a job that starts an idle queue gets a text at once: 0 received of an unknown total
    // shows as a size. Otherwise the running job's text stays.
    if (wasIdle)
        emit progressText(downloadProgressText(job->title, 0, -1));
    return true;
}

void SongDownloads::finished(const DownloadJob &job, bool complete)
{
    if (complete && !m_records.writeString(m_section, job.key, job.relativePath()))
        emit recordFailed(m_records.path());
    if (m_queue.isIdle())
        emit idle();
}

QString downloadProgressText(const QString &title, qint64 received, qint64 total)
{
    // A known total gives a whole percentage, truncated (250 of 1000 gives "25%", 999 of 1000
    // gives "99%"). A total of 0 or less shows the received amount as a size.
    const QString amount = total > 0 ? QStringLiteral("%1%").arg(received * 100 / total)
                                     : QLocale::c().formattedDataSize(received, 1, QLocale::DataSizeTraditionalFormat);
    return QCoreApplication::translate("SongDownloads", "ダウンロード中: %1 %2").arg(title, amount);
}

} // namespace kalvuno
