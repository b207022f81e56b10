#pragma once

#include <QString>

namespace client {

// The product's own texts shown by the client's windows.
namespace AppInfo {
inline const QString ProductTitle = QStringLiteral("DorvaneTrq");
inline const QString Version = QStringLiteral("2.1.1305");
inline const QString VersionLabel = QStringLiteral("版本：2.1.1305");
// The product's web site and its feedback page (help menu).
inline const QString WebSite = QStringLiteral("https://www.dorvanesys.com");
inline const QString FeedbackPage = QStringLiteral("/ask/index.php");
} // namespace AppInfo

} // namespace client
