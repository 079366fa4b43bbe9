// The tray icon's picture, a filled lightning bolt, and its name.
#pragma once

#include <QIcon>

namespace app {

/// The bolt at the sizes trays ask for: light with a dark rim, so that it reads on dark and light
/// trays alike.
QIcon boltIcon();

/// Gives the tray's icon widget (the window an XEmbed tray holds, once one does) the accessible
/// name `name`; Qt gives it only a tool tip.
void nameTrayIcon(const QString& name);

}  // namespace app
