#include "AtomicFile.h"

#include <QSaveFile>

namespace kalvuno {

bool replaceFileContent(const QString &path, QByteArrayView bytes)
{
    // Unbuffered, so that a write the disk refuses fails here: Qt 6.4's
    // QSaveFile::commit() does not notice a failure of the final flush of its
    // buffer and puts the truncated file in the place of the good one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace kalvuno
