#pragma once

#include <QByteArrayView>
#include <QString>

namespace kalvuno {

// Replaces a file's content in one step: the bytes go to a temporary file
// beside it, which takes the file's place once every byte has reached it. A
// file saved over keeps its mode; a new one gets the mode the umask gives.
// False when anything failed, the disk being full included; the file is
// then as it was.
bool replaceFileContent(const QString &path, QByteArrayView bytes);

} // namespace kalvuno
