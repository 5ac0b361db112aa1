/*
 * Joins the registry's warnings into one warning box, with a blank line between any two.
 */
#include "app/StartupWarnings.h"

#include <QStringList>

namespace pendrel::app {

void showRegistryWarnings(platform::Registry& registry, platform::UserInterface& ui,
                          QWidget* owner) {
    QStringList messages;
    for (QString& warning : registry.takeWarnings())
        messages << std::move(warning);
    if (messages.isEmpty())
        return;
    QString text = messages.join(QStringLiteral("\n\n"));
    // Runs after the join, so each blank line between warnings becomes two CR LF pairs.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    ui.messageBox({text, QString(), platform::MessageIcon::Warning, platform::MessageButtons::Ok},
                  owner);
}

} // namespace pendrel::app
