/*
 * Defines the logging category that the start-up code's messages go through.
 */
#include "shell/startup/startuplog.h"

namespace shell {
Q_LOGGING_CATEGORY(lcStartup, "corvane.startup", QtWarningMsg)
}
