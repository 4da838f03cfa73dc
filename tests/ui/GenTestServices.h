#pragma once

#include "tests/support/FakeServices.h"

namespace sortilex::testing {
using GenTestServices = FakeServices;
}  // namespace sortilex::testing
