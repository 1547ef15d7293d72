// The window tests share one toolkit instance on Qt's offscreen platform, with the layout zoom
// of a standard font that measures 99 x 13 for the sample text (so layouts are unzoomed).
#include "toolkit/Toolkit.h"

#include <gtest/gtest.h>

namespace {

class ToolkitEnvironment : public testing::Environment {
public:
    void SetUp() override {
        EnsureApplication();
        SetZoomTextSize({99, 13});
    }
};

const testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

} // namespace
