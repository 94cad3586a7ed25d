#pragma once
// Precompiled once for every GoogleTest executable (target_precompile_headers
// in tests/CMakeLists.txt): GoogleTest and the standard headers the tests use
// most. Tests still include what they use; this only saves parsing time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
