#pragma once
// The host tests' names for the test pty of tests/support.
#include "tests/support/TestPty.h"

namespace host_test {

using Pty = testing_support::TestPty;
using testing_support::SameMode;

} // namespace host_test
