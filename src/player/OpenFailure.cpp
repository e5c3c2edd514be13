#include "OpenFailure.h"

#include <QCoreApplication>

namespace kalvuno {

OpenFailure openFailureOf(const OpenError &error)
{
    if (error.resourceNotFound || error.httpStatus == 404 || error.httpStatus == 410)
        return OpenFailure::NotFound;
    if (error.text.contains(u"timed out", Qt::CaseInsensitive))
        return OpenFailure::TimedOut;
    // The HTTP source says no more than "internal data stream error" when it
    // never got an answer (refused, unreachable, unknown host); its status
    // report, 0, tells that much.
    if (error.web && error.httpStatus == 0)
        return OpenFailure::Unreachable;
    return OpenFailure::Unplayable;
}

QString openFailureText(OpenFailure failure)
{
    switch (failure) {
    case OpenFailure::Unreachable:
        return QCoreApplication::translate("OpenFailure", "サーバに接続できません");
    case OpenFailure::TimedOut:
        return QCoreApplication::translate("OpenFailure", "応答がありません");
    case OpenFailure::NotFound:
        return QCoreApplication::translate("OpenFailure", "見つかりません");
    case OpenFailure::Unplayable:
        return QCoreApplication::translate("OpenFailure", "再生できない形式か、読み込めません");
    case OpenFailure::None:
        break;
    }
    return QString();
}

} // namespace kalvuno
