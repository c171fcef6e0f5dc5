#pragma once

// The start-up log: what role the process took and what it handed over or
// opened. Informational lines are off unless switched on with
// QT_LOGGING_RULES="corvane.startup.info=true"; warnings always show.

#include <QLoggingCategory>

namespace shell {
Q_DECLARE_LOGGING_CATEGORY(lcStartup)
}
