#pragma once
// Where users reach the maker: kept in one place.
#include <QString>

namespace pendrel::core {

inline const QString kSupportAddress = QStringLiteral("support@tarnwick.example");
inline const QString kHomePage = QStringLiteral("https://www.tarnwick.example/pendrel/");

} // namespace pendrel::core
