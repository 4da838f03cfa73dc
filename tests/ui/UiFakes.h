#pragma once

#include "tests/support/FakeServices.h"
