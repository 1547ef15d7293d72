// The window tests share one toolkit instance on Qt's offscreen platform, with the layout zoom
// of a standard font that measures 99 x 13 for the sample text (so layouts are unzoomed), and
// a data folder of their own (XDG_DATA_HOME): no test reads or writes the user's bookmarks.
#include "toolkit/Toolkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class ToolkitEnvironment : public testing::Environment {
public:
    void SetUp() override {
        char data[] = "/tmp/vellumora-window-tests.XXXXXX";
        ASSERT_NE(mkdtemp(data), nullptr);
        data_home = data;
        setenv("XDG_DATA_HOME", data, 1);
        EnsureApplication();
        SetZoomTextSize({99, 13});
    }
    void TearDown() override { (void)!std::system(("rm -rf '" + data_home + "'").c_str()); }

private:
    std::string data_home;
};

const testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

} // namespace
