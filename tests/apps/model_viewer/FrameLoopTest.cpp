// The model viewer's frame loop run inside the test.
#include <gtest/gtest.h>
