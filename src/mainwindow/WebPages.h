#pragma once

#include <QString>

// The program's web addresses, all in one place. The maker's web site holds
// the product page, the User's Guide and the version history; the support
// site is a host of its own.
namespace WebPages {

// The hosts, as http addresses naming only the host.
inline const QString MakerHomePage = QStringLiteral("http://quorvane.github.io");
inline const QString SupportSite = QStringLiteral("http://quorvane-support.github.io");

inline QString ProductPage() { return MakerHomePage + QStringLiteral("/software/eng/quorvane.php"); }
inline QString UsersGuidePage() { return MakerHomePage + QStringLiteral("/software/eng/quorvane/usersguide.php"); }
inline QString VersionHistoryPage() { return MakerHomePage + QStringLiteral("/software/eng/quorvane.php#history"); }
inline QString SupportPage() { return SupportSite + QStringLiteral("/?p=1731"); }

}
