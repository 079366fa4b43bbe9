// The tray icon's picture, a filled lightning bolt, and its name.
#pragma once

#include <QIcon>

class QObject;

namespace app {

/// The bolt at the sizes trays ask for: light with a dark rim, so that it reads on dark and light
/// trays alike.
QIcon boltIcon();

/// Gives the tray's icon widget (the window an XEmbed tray holds) the accessible name `name`, now
/// and whenever a tray appears later, for as long as `context` lives; Qt gives it only a tool tip.
void nameTrayIcon(QObject* context, const QString& name);

}  // namespace app
