// Every seed and every saved finding of every fuzz target, fed to the target's body: the
// libFuzzer programs need clang, this replay runs in every build (and so under the sanitizer
// build of the tests too).

#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = VELLUMORA_SOURCE_DIR;
const fs::path kTestData = VELLUMORA_TESTDATA;

// Folders of real files that seed a target beside its own corpus.
const std::map<std::string, std::vector<fs::path>> kSharedSeeds = {
    {"png", {kTestData / "pngsuite/png"}},
    {"bmp",
     {kTestData / "bmpsuite/g", kTestData / "bmpsuite/q", kTestData / "bmpsuite/b",
      kTestData / "pngsuite/bmp"}},
};

std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e);
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CorpusReplay : public testing::TestWithParam<FuzzTarget> {};

} // namespace

void PrintTo(const FuzzTarget& target, std::ostream* out) {
    *out << target.name;
}

namespace {

TEST_P(CorpusReplay, SeedsRun) {
    const FuzzTarget& target = GetParam();
    std::vector<fs::path> files = FilesIn(kSource / "fuzz/corpus" / target.name);
    ASSERT_FALSE(files.empty()) << "no seeds for " << target.name;
    if (auto shared = kSharedSeeds.find(target.name); shared != kSharedSeeds.end())
        for (const fs::path& folder : shared->second) {
            std::vector<fs::path> more = FilesIn(folder);
            EXPECT_FALSE(more.empty()) << folder;
            files.insert(files.end(), more.begin(), more.end());
        }
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        target.function(ReadFile(file));
    }
}

// A finding whose fault is not mended yet is kept as <name>.open: the suite replays it only
// when asked to (each would fail it), and says that it is there. Once mended, the finding loses
// the suffix and joins the findings replayed in every build.
bool IsOpen(const fs::path& file) {
    return file.extension() == ".open";
}

std::vector<fs::path> Findings(const FuzzTarget& target, bool open) {
    std::vector<fs::path> files;
    for (const fs::path& file : FilesIn(kSource / "fuzz/regressions" / target.name))
        if (IsOpen(file) == open) files.push_back(file);
    return files;
}

TEST_P(CorpusReplay, FindingsStayFixed) {
    const FuzzTarget& target = GetParam();
    const std::vector<fs::path> files = Findings(target, false);
    if (files.empty())
        GTEST_SKIP() << "no saved findings of " << target.name << " (fuzz/regressions/"
                     << target.name << "): nothing to replay";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        target.function(ReadFile(file));
    }
}

// Set VELLUMORA_REPLAY_OPEN=1 to replay the open findings too (`make fuzz-replay` replays every
// saved input, open ones included).
TEST_P(CorpusReplay, OpenFindings) {
    const FuzzTarget& target = GetParam();
    const std::vector<fs::path> files = Findings(target, true);
    if (files.empty()) GTEST_SKIP() << "no open findings of " << target.name;
    const char* replay = std::getenv("VELLUMORA_REPLAY_OPEN");
    if (!replay || std::string(replay) != "1") {
        std::string names;
        for (const fs::path& file : files) names += " " + file.filename().string();
        GTEST_SKIP() << files.size() << " open findings of " << target.name
                     << " not replayed (VELLUMORA_REPLAY_OPEN=1 replays them):" << names;
    }
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        target.function(ReadFile(file));
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay, testing::ValuesIn(GetFuzzTargets()),
                         [](const testing::TestParamInfo<FuzzTarget>& info) {
                             return std::string(info.param.name);
                         });

// Every folder of saved inputs belongs to a target of this build, so none is silently skipped.
TEST(CorpusReplayFolders, NameTargets) {
    for (const char* kind : {"corpus", "regressions"}) {
        if (!fs::is_directory(kSource / "fuzz" / kind)) continue;
        for (const fs::directory_entry& e : fs::directory_iterator(kSource / "fuzz" / kind))
            if (e.is_directory()) {
                std::string name = e.path().filename().string();
                EXPECT_NE(FindFuzzTarget(name), nullptr) << e.path();
            }
    }
}

} // namespace
