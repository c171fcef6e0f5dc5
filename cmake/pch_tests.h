// The test programs' shared headers: those of the libraries, GoogleTest and
// Qt Test.
#pragma once

#include "pch.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
