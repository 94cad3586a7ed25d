#pragma once
// Precompiled once for every widget test executable (tests/ui/CMakeLists.txt):
// Qt Widgets, QtTest and the standard headers the tests use most. Tests still
// include what they use; this only saves parsing time.
#include <QtTest>
#include <QtWidgets>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
