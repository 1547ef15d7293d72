// The shared image cache: one rendering per kind and key, least recently used out, the cost of
// an entry and the limit.

#include "draw/Draw.h"

#include <gtest/gtest.h>

namespace {

class SquareMaker : public ImageMaker {
public:
    SquareMaker(std::string key, int side, int* made)
        : key_(std::move(key)), side_(side), made_(made) {}
    std::string Key() const override { return key_; }
    Image Make() const override {
        ++*made_;
        return Image({side_, side_}, std::vector<RGBA>(size_t(side_) * side_, RGBA{1, 2, 3, 255}));
    }

private:
    std::string key_;
    int side_;
    int* made_;
};

class OtherMaker : public SquareMaker {
    using SquareMaker::SquareMaker;
};

class ImageCache : public ::testing::Test {
protected:
    void SetUp() override { ClearImageCache(); }
    void TearDown() override { ClearImageCache(); }
    int made_ = 0;
};

TEST_F(ImageCache, MakesEachKindAndKeyOnce) {
    SquareMaker a("a", 10, &made_), a_again("a", 10, &made_), b("b", 10, &made_);
    OtherMaker other_a("a", 10, &made_);
    Image first = MakeImage(a);
    EXPECT_EQ(MakeImage(a_again).GetId(), first.GetId());
    EXPECT_EQ(made_, 1);
    MakeImage(b);
    MakeImage(other_a); // another kind of maker with the same key
    EXPECT_EQ(made_, 3);
    EXPECT_EQ(GetImageCacheCount(), 3u);
    EXPECT_EQ(GetImageCacheCost(), 3 * (100 + 20000));
}

TEST_F(ImageCache, EvictsTheLeastRecentlyUsedBeyondTheLimit) {
    // 1000 x 1000 pixels cost 1,020,000: three fit under 4,000,000, a fourth does not.
    SquareMaker a("a", 1000, &made_), b("b", 1000, &made_), c("c", 1000, &made_),
        d("d", 1000, &made_);
    MakeImage(a);
    MakeImage(b);
    MakeImage(c);
    MakeImage(a); // a is now the most recent; b the least
    EXPECT_EQ(made_, 3);
    MakeImage(d);
    EXPECT_EQ(GetImageCacheCount(), 3u);
    EXPECT_LE(GetImageCacheCost(), 4000000);
    MakeImage(a);
    MakeImage(c);
    EXPECT_EQ(made_, 4); // a and c stayed
    MakeImage(b);
    EXPECT_EQ(made_, 5); // b was made again
}

TEST_F(ImageCache, KeepsTheEntryJustMadeEvenWhenItAloneExceedsTheLimit) {
    SquareMaker huge("huge", 2100, &made_), small("small", 10, &made_);
    Image image = MakeImage(huge);
    EXPECT_EQ(image.GetSize(), (Size{2100, 2100}));
    EXPECT_EQ(GetImageCacheCount(), 1u);
    MakeImage(small);
    EXPECT_EQ(GetImageCacheCount(), 1u); // the huge one went
    EXPECT_EQ(image.GetWidth(), 2100);   // and the copy handed out is still whole
}

} // namespace
