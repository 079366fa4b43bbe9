// The tray icon's picture: a filled lightning bolt.
#pragma once

#include <QIcon>

namespace app {

/// The bolt at the sizes trays ask for, in a light grey that reads on dark and light panels.
QIcon boltIcon();

}  // namespace app
