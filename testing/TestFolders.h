#pragma once

#include <QString>

// Folders of the source tree, answered at run time: only the unit that
// answers them carries an absolute path, which on any other unit's command
// line would keep a clone in another folder from hitting the compiler cache.
namespace testing_support {

// The root of the source tree.
QString sourceDir();

// Its data/ folder (rule scripts, definition files).
QString dataDir();

// The tests/ folder of the subsystem this test program tests, named by the
// program: corvane_language_tests reads language/tests.
QString testDir();

} // namespace testing_support
