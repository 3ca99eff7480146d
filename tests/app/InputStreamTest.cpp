// Placeholder: the random operator input stream.
#include <gtest/gtest.h>
