/*
 * Checks library loading through LoadLibrary, GetProcAddress and FreeLibrary, where failures come
 * back as null or false and LastLibraryError tells why. One test takes a handle from load through
 * lookup to release, the other goes through the failures.
 */
#include "platform/DynLibs.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(DynLibs, LoadsASystemLibraryAndItsFunctions) {
  TLibHandle lib = LoadLibrary("libm.so.6");
  ASSERT_NE(lib, nullptr) << LastLibraryError();
  EXPECT_EQ(LastLibraryError(), "");
  auto cosine = reinterpret_cast<double (*)(double)>(GetProcAddress(lib, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0), 1.0);
  EXPECT_EQ(GetProcAddress(lib, "no_such_function_here"), nullptr);
  EXPECT_NE(LastLibraryError().find("no_such_function_here"), std::string::npos);
  EXPECT_TRUE(FreeLibrary(lib));
}

TEST(DynLibs, MissingLibraryReportsPerThread) {
  EXPECT_EQ(LoadLibrary("libquorsys-missing.so"), nullptr);
  EXPECT_NE(LastLibraryError().find("libquorsys-missing.so"), std::string::npos);
  // Starts non-empty, so that the empty text below proves the thread ran and assigned it.
  std::string other = "unset";
  std::thread([&] { other = LastLibraryError(); }).join();
  EXPECT_EQ(other, "");  // another thread's failure is not this one's
  EXPECT_EQ(LoadLibrary(""), nullptr);
  EXPECT_EQ(LoadLibrary("/no/such/dir/lib.so"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "cos"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

}  // namespace
