// Death-test helper: the statement must end the program through ExitToMenu
// with the given error number. The debug report carries the number; it is
// printed to standard output, which the child sends to stderr for matching.
#pragma once
#include <unistd.h>

#include <cstdio>

#include "gtest/gtest.h"
#include "runtime/RuntimeGlobals.h"

#define EXPECT_ENDS_WITH_ERROR(statement, number) \
  EXPECT_EXIT(                                    \
      {                                           \
        debugMode = 1;                            \
        std::fflush(stdout);                      \
        dup2(2, 1);                               \
        statement;                                \
      },                                          \
      ::testing::ExitedWithCode(0), "-End On Line\n" #number "\n")
