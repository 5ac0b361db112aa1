#pragma once
// The search for the Outlook Express folder files of every identity.
#include "core/AppContext.h"

#include <QStringList>

namespace pendrel::express {

// Appends the DBX files of every identity's store folder to dbxPathList. When the
// store folders cannot be found, reports it and appends nothing; a store folder
// whose listing fails is reported and skipped.
void SearchIdentities(core::AppContext& ctx, const QString& profileFolder,
                      QStringList& dbxPathList);

} // namespace pendrel::express
