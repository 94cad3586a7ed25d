// A library loaded on first use: not loaded before, usable after, and fatal
// (exit code 127, the dynamic loader's) when the library or function is missing.
#include <gtest/gtest.h>

#include <string>

#include <dlfcn.h>

#include "core/LazyLibrary.h"

namespace quillon {
namespace {

// In the process already (dlopen without loading it)?
bool InProcess(const char* soname) {
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

TEST(LazyLibrary, LoadsTheLibraryWhenTheFirstFunctionIsWanted) {
    // libcurl: this test program does not link it.
    const char* soname = QUILLON_CURL_SONAME;
    ASSERT_FALSE(InProcess(soname));
    LazyLibrary library(soname);
    EXPECT_FALSE(library.Loaded());
    EXPECT_FALSE(InProcess(soname));

    using Version = char* (*)();
    const Version version = library.Get<Version>("curl_version");
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(library.Loaded());
    EXPECT_TRUE(InProcess(soname));
    EXPECT_EQ(std::string(version()).rfind("libcurl/", 0), 0u) << version();
    // Later lookups use the library already loaded.
    EXPECT_EQ(library.Get<Version>("curl_version"), version);
    EXPECT_NE(library.Symbol("curl_easy_init"), nullptr);
}

TEST(LazyLibraryDeathTest, AMissingLibraryOrFunctionEndsTheProgramAsTheLoaderWould) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LazyLibrary missing("libquillon-no-such-library.so.7");
            missing.Symbol("anything");
        },
        ::testing::ExitedWithCode(127), "error while loading shared library libquillon-no-such-library.so.7");
    EXPECT_EXIT(
        {
            LazyLibrary library(QUILLON_CURL_SONAME);
            library.Symbol("curl_no_such_function");
        },
        ::testing::ExitedWithCode(127), "curl_no_such_function");
}

} // namespace
} // namespace quillon
