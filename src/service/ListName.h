#pragma once

#include "Utf16Text.h"

#include <QChar>
#include <QCoreApplication>
#include <QStringView>

namespace kalvuno {

// Names of saved playlists and favourites become file names in their
// folders: a separator would write elsewhere, a control character makes a
// name nobody can type again.
inline constexpr char kUnusableNameSource[] = QT_TRANSLATE_NOOP("ListName", "名前に「/」「\\」などの使えない文字が含まれています。");
inline constexpr auto kUnusableNameMessage = utf16(kUnusableNameSource);

// The warning for a name that isUsableListName() refuses, in the interface's language.
inline QString unusableNameMessage() { return QCoreApplication::translate("ListName", kUnusableNameSource); }

inline bool isUsableListName(QStringView name)
{
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace kalvuno
