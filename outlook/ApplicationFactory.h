#pragma once
// Creating the application object from its programmatic identifier.
//
// The program holds one ApplicationFactory and creates "Outlook.Application"
// through createObject(); the real factory comes from pstApplicationFactory()
// (outlook/store/PstOutlook.h), tests hand in a double (outlook/testing/FakeOutlook.h).
#include "outlook/Automation.h"
#include "platform/Failure.h"

#include <QString>
#include <functional>
#include <memory>

namespace pendrel::outlook {

inline const QString kOutlookProgId = QStringLiteral("Outlook.Application");

// Creates the object for a programmatic identifier, or throws Failure.
using ApplicationFactory = std::function<std::shared_ptr<Application>(const QString& progId)>;

// The failure of a creation that produced no object: run-time error 429.
Failure cannotCreateObject();

// Creates the object for progId through factory. Whatever goes wrong (no factory,
// an unknown identifier, a creation that throws or returns nothing) ends in a
// Failure; a Failure from the factory keeps its description, anything else
// becomes error 429.
std::shared_ptr<Application> createObject(const ApplicationFactory& factory, const QString& progId);

// True when progId names the Outlook application (identifiers ignore case).
bool isOutlookProgId(const QString& progId);

} // namespace pendrel::outlook
