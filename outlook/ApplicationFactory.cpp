/*
 * Creates the application object through an injected factory and turns every way that can fail
 * into a Failure, which is error 429 unless the factory threw its own.
 */
#include "outlook/ApplicationFactory.h"

namespace pendrel::outlook {

Failure cannotCreateObject() {
    return Failure(QStringLiteral("ActiveX component can't create object"), 429);
}

bool isOutlookProgId(const QString& progId) {
    return progId.compare(kOutlookProgId, Qt::CaseInsensitive) == 0;
}

std::shared_ptr<Application> createObject(const ApplicationFactory& factory,
                                          const QString& progId) {
    if (!factory)
        throw cannotCreateObject();
    std::shared_ptr<Application> object;
    try {
        object = factory(progId);
    } catch (const Failure&) {
        // A Failure keeps its own description and number; any other standard exception loses them.
        throw;
    } catch (const std::exception&) {
        throw cannotCreateObject();
    }
    if (!object)
        throw cannotCreateObject();
    return object;
}

} // namespace pendrel::outlook
