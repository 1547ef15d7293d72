// Recorded drawings: the byte stream round-trips, replays scaled, and a malformed stream stops
// the replay without drawing past the damage.

#include "draw/Draw.h"
#include "draw/FontFallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// A surface that writes down what is drawn on it.
class LogDraw : public Draw {
public:
    // One entry per call, in call order: the name, then the arguments separated by spaces. Two
    // paintings can thus be compared as plain lists of strings.
    std::vector<std::string> log;

    void DrawRect(int x, int y, int cx, int cy, Color c) override {
        Add("rect", {x, y, cx, cy, int(c.GetRaw())});
    }
    void DrawEllipse(int x, int y, int cx, int cy, Color c) override {
        Add("ellipse", {x, y, cx, cy, int(c.GetRaw())});
    }
    void DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                  const int* dx) override {
        std::vector<int> v = {x, y, font.face, font.flags, font.height, int(ink.GetRaw())};
        for (int i = 0; i < n; ++i) v.push_back(text[i]);
        for (int i = 0; dx && i < n; ++i) v.push_back(dx[i]);
        Add("text", v);
    }
    void DrawGlyphs(int x, int y, const GlyphRun& run, Color ink) override {
        std::vector<int> v = {x,
                              y,
                              run.height,
                              run.width,
                              run.font.flags,
                              run.font.height,
                              run.advance,
                              int(ink.GetRaw())};
        if (run.file) v.push_back(run.file->index), v.push_back(run.file->color);
        for (int k = 0; k < run.count; ++k)
            v.push_back(int(run.glyphs[k])), v.push_back(run.xs[k]), v.push_back(run.ys[k]);
        for (int i = 0; i < run.text_length; ++i) v.push_back(run.text[i]);
        for (int k = 0; run.clusters && k < run.count; ++k) v.push_back(run.clusters[k]);
        std::string s = "glyphs";
        if (run.file) s += " " + run.file->path + " " + run.file->family;
        Add(s.c_str(), v);
    }
    void DrawImage(int x, int y, const Image& image, Color tint) override {
        Add("image", {x, y, image.GetWidth(), image.GetHeight(), int(tint.GetRaw())});
    }
    void DrawImage(int x, int y, int cx, int cy, const Image& image) override {
        Add("stretch", {x, y, cx, cy, image.GetWidth(), image.GetHeight()});
    }
    void DrawDrawing(int x, int y, int cx, int cy, const Drawing& d) override {
        PlayDrawing(*this, Rect::FromSize(x, y, cx, cy), d);
    }
    void Clipoff(int x, int y, int cx, int cy) override { Add("clipoff", {x, y, cx, cy}); }
    void Offset(int x, int y) override { Add("offset", {x, y}); }
    void End() override { Add("end", {}); }
    bool IsPainting(int, int, int, int) const override { return true; }

private:
    void Add(const char* what, const std::vector<int>& args) {
        std::string s = what;
        for (int a : args) s += " " + std::to_string(a);
        log.push_back(s);
    }
};

Image TestImage() {
    // Red rises by 20 per pixel, up to 220 for the last of the twelve, so no two pixels are alike
    // and a swapped row or column would show. The unequal sides do the same for swapped
    // dimensions.
    std::vector<RGBA> pixels;
    for (int i = 0; i < 12; ++i) pixels.push_back({uint8_t(i * 20), 100, uint8_t(255 - i), 255});
    return Image({4, 3}, pixels, {1, 2}, {40, 30});
}

// A run of three glyphs of the sans-serif face (the last beyond the face), with its text.
void DrawSampleGlyphs(Draw& d, int x, int y) {
    static const FontFileId file = *GetFontFile(Font(Font::SANSSERIF, 24));
    static const uint32_t glyphs[] = {36, 68, 0x7FFF};
    static const int xs[] = {0, 15, 29}, ys[] = {0, -2, 1}, clusters[] = {0, 1, 1};
    GlyphRun run;
    run.file = &file;
    run.height = 24;
    run.glyphs = glyphs;
    run.xs = xs;
    run.ys = ys;
    run.count = 3;
    run.text = u"Ab";
    run.text_length = 2;
    run.clusters = clusters;
    run.font = Font(Font::SANSSERIF, 24).Strikeout();
    run.advance = 40;
    d.DrawGlyphs(x, y, run, Color(40, 50, 60));
}

// Every kind of command, once.
void PaintSample(Draw& d) {
    d.DrawRect(10, 20, 30, 40, Color(1, 2, 3));
    DrawSampleGlyphs(d, 20, 70);
    d.DrawEllipse(-5, 6, 70, 8, Color::Invert());
    const int dx[] = {12, 14, 16};
    d.DrawText(3, 4, u"Añ€", Font(Font::SERIF, 24).Bold().Underline(), Color(9, 8, 7), dx);
    d.DrawText(3, 40, u"xy", Font(Font::MONOSPACE, 10), Color(0, 0, 0));
    d.Clipoff(5, 5, 50, 50);
    d.DrawImage(1, 2, TestImage(), Color(0, 255, 0));
    d.Offset(7, 8);
    d.DrawImage(0, 0, 16, 12, TestImage());
    d.End();
    d.End();
    d.DrawRect(0, 0, 1, 1, Color::Null());
}

TEST(Drawing, ReplayAtItsOwnSizeRepeatsTheCalls) {
    DrawingDraw rec(100, 80);
    PaintSample(rec);
    Drawing drawing = rec.GetResult();
    EXPECT_EQ(drawing.size, (Size{100, 80}));
    LogDraw direct, replayed;
    PaintSample(direct);
    PlayDrawing(replayed, {0, 0, 100, 80}, drawing);
    ASSERT_GE(replayed.log.size(), 2u);
    EXPECT_EQ(replayed.log.front(), "clipoff 0 0 100 80");
    EXPECT_EQ(replayed.log.back(), "end");
    std::vector<std::string> inner(replayed.log.begin() + 1, replayed.log.end() - 1);
    // Replay always passes advances; the direct call without them used the font's own.
    const FontMetrics& m = GetFontMetrics(Font(Font::MONOSPACE, 10));
    std::string natural =
        " " + std::to_string(m.Advance('x')) + " " + std::to_string(m.Advance('y'));
    direct.log[4] += natural;
    EXPECT_EQ(inner, direct.log);
}

TEST(Drawing, PixelsOfTheReplayMatchDirectPainting) {
    DrawingDraw rec(100, 80);
    PaintSample(rec);
    ImageDraw direct(100, 80), replayed(100, 80);
    // Both surfaces start from the same white, since the inverted ellipse depends on what lies
    // beneath it.
    direct.DrawRect(0, 0, 100, 80, Color(255, 255, 255));
    replayed.DrawRect(0, 0, 100, 80, Color(255, 255, 255));
    PaintSample(direct);
    replayed.DrawDrawing(0, 0, 100, 80, rec.GetResult());
    Image a = direct.GetImage(), b = replayed.GetImage();
    ASSERT_EQ(a.GetLength(), b.GetLength());
    for (size_t i = 0; i < a.GetLength(); ++i) ASSERT_EQ(a.Pixels()[i], b.Pixels()[i]) << i;
}

TEST(Drawing, ReplaysScaledIntoTheTarget) {
    DrawingDraw rec(100, 50);
    rec.DrawRect(10, 10, 15, 5, Color(0, 0, 0));
    rec.Offset(20, 20);
    rec.DrawEllipse(1, 1, 3, 3, Color(0, 0, 0));
    const int dx[] = {7, 7, 7};
    rec.DrawText(0, 2, u"abc", Font(Font::SANSSERIF, 11), Color(0, 0, 0), dx);
    const FontFileId file{"/f.ttf", 1, "Fam", false};
    const uint32_t glyphs[] = {3, 4, 5};
    const int xs[] = {0, 7, 15}, ys[] = {0, -2, 1}, clusters[] = {0, 1, 2};
    GlyphRun run;
    run.file = &file;
    run.height = 11;
    run.glyphs = glyphs;
    run.xs = xs;
    run.ys = ys;
    run.count = 3;
    run.text = u"abc";
    run.text_length = 3;
    run.clusters = clusters;
    run.font = Font(Font::SANSSERIF, 11).Underline();
    run.advance = 20;
    rec.DrawGlyphs(5, 9, run, Color(0, 0, 0));
    rec.End();
    LogDraw log;
    PlayDrawing(log, Rect::FromSize(1000, 2000, 300, 100), rec.GetResult());
    std::vector<std::string> expected = {
        "clipoff 1000 2000 300 100",
        "rect 30 20 45 10 0",
        "offset 60 40",
        "ellipse 3 2 9 6 0",
        // Advances map by their ends: 21 each at x3; the height follows the vertical scale.
        "text 0 4 5 0 22 0 97 98 99 21 21 21",
        // Places map by their ends too, from the run's mapped origin (x 25 -> 75, y 29 -> 58);
        // the em and the font's height follow the vertical scale (11 x 2 = 22), and so does
        // the em width (0 stays 0).
        "glyphs /f.ttf Fam 15 18 22 0 8192 22 60 0 1 0 3 0 0 4 21 -4 5 45 2 97 98 99 0 1 2",
        "end",
        "end",
    };
    EXPECT_EQ(log.log, expected);
}

TEST(Drawing, ScaledAdvancesDoNotDrift) {
    DrawingDraw rec(300, 10);
    std::vector<int> dx(100, 3);
    std::u16string text(100, u'i');
    rec.DrawText(0, 0, text, Font(Font::SANSSERIF, 10), Color(0, 0, 0), dx.data());
    LogDraw log;
    PlayDrawing(log, {0, 0, 100, 10}, rec.GetResult()); // each 3 becomes 1
    ASSERT_EQ(log.log.size(), 3u);
    // A hundred advances logged as " 1" take exactly 200 characters, so this tail is the whole
    // list of advances.
    std::string tail = log.log[1].substr(log.log[1].size() - 200);
    EXPECT_EQ(tail, [] {
        std::string s;
        for (int i = 0; i < 100; ++i) s += " 1";
        return s;
    }());
}

TEST(Drawing, NestedDrawingsReplayInsideTheirRectangle) {
    DrawingDraw inner(10, 10);
    inner.DrawRect(0, 0, 5, 5, Color(0, 0, 0));
    DrawingDraw outer(100, 100);
    outer.DrawDrawing(50, 50, 20, 20, inner.GetResult());
    LogDraw log;
    // The outer scale of 2 puts the inner drawing at 100, 100 with size 40 x 40. Its own 10 units
    // then span 40, so the side of 5 becomes 20.
    PlayDrawing(log, {0, 0, 200, 200}, outer.GetResult());
    std::vector<std::string> expected = {"clipoff 0 0 200 200", "clipoff 100 100 40 40",
                                         "rect 0 0 20 20 0", "end", "end"};
    EXPECT_EQ(log.log, expected);
}

TEST(Drawing, EmptyOrDegenerateDrawingsDrawNothing) {
    LogDraw log;
    PlayDrawing(log, {0, 0, 10, 10}, Drawing{});
    PlayDrawing(log, {0, 0, 10, 10}, Drawing{{0, 10}, "\x01"});
    DrawingDraw rec(10, 10);
    rec.DrawRect(0, 0, 1, 1, Color(0, 0, 0));
    PlayDrawing(log, {0, 0, 0, 10}, rec.GetResult());
    EXPECT_TRUE(log.log.empty());
    Drawing other_version = rec.GetResult();
    other_version.data[0] = 3;
    PlayDrawing(log, {0, 0, 10, 10}, other_version);
    EXPECT_TRUE(log.log.empty());
}

TEST(Drawing, StreamsOfTheFirstVersionStillReplay) {
    // Written by hand as the first version wrote them: RECT 10 20 30 40 black, TEXT of "A" in
    // face 4 at 24 with one advance of 12; then a GLYPHS opcode, which that version did not
    // have, ends the replay.
    const std::string v1("\x01"
                         "\x01\x14\x28\x3c\x50\x00"
                         "\x03\x06\x08\x04\x00\x30\x00\x00\x01\x41\x01\x18"
                         "\x0a\x00\x00",
                         20);
    LogDraw log;
    PlayDrawing(log, {0, 0, 100, 80}, Drawing{{100, 80}, v1});
    const std::vector<std::string> expected = {"clipoff 0 0 100 80", "rect 10 20 30 40 0",
                                               "text 3 4 4 0 24 0 65 12", "end"};
    EXPECT_EQ(log.log, expected);
}

// A glyph command written by hand, with the counts given.
std::string GlyphCommand(uint32_t count, uint32_t glyph_bytes, uint32_t text_length,
                         uint32_t path_length) {
    std::string s;
    for (int b : {2, 10, // version 2, GLYPHS
                  2, 4}) // x 1, y 2
        s += char(b);
    s += char(path_length) + std::string("/f"); // path (its claimed length)
    for (int b : {0, 0, 0,                      // index 0, family "", not colour
                  40, 0, 5, 0, 40, 0,           // em 20, width 0, face 5, flags 0, 20, 0
                  40, 0})                       // advance 20, ink 0
        s += char(b);
    s += char(count);
    s += std::string(glyph_bytes, '\x01'); // glyph 1 at -1, -1
    s += char(text_length);
    s += 'A';
    s += char(0); // no clusters
    return s;
}

TEST(Drawing, DamagedGlyphCommandsDrawNothing) {
    // The well-formed one first: one glyph, its x and y, text "A", no clusters.
    const std::string good = GlyphCommand(1, 3, 1, 2);
    LogDraw log;
    PlayDrawing(log, {0, 0, 10, 10}, Drawing{{10, 10}, good});
    ASSERT_EQ(log.log.size(), 3u);
    EXPECT_EQ(log.log[1], "glyphs /f  1 2 20 0 0 20 20 0 0 0 1 -1 -1");
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"no glyphs", GlyphCommand(0, 0, 1, 2)},
        {"more glyphs than bytes", GlyphCommand(100, 3, 1, 2)},
        {"glyphs cut short", GlyphCommand(2, 4, 1, 2)},
        {"text longer than the stream", GlyphCommand(1, 3, 100, 2)},
        {"path longer than the stream", GlyphCommand(1, 3, 1, 120)},
        {"no byte for the clusters", good.substr(0, good.size() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogDraw damaged;
        PlayDrawing(damaged, {0, 0, 10, 10}, Drawing{{10, 10}, c.data});
        const std::vector<std::string> nothing = {"clipoff 0 0 10 10", "end"};
        EXPECT_EQ(damaged.log, nothing);
        ImageDraw image(10, 10);
        PlayDrawing(image, {0, 0, 10, 10}, Drawing{{10, 10}, c.data});
    }
    // Every byte of a real run's command changed in turn: whatever replays, nothing crashes.
    DrawingDraw rec(100, 80);
    DrawSampleGlyphs(rec, 20, 70);
    const std::string data = rec.GetResult().data;
    for (size_t i = 1; i < data.size(); ++i)
        for (uint8_t v : {0x00, 0x7F, 0x80, 0xFF}) {
            std::string bad = data;
            bad[i] = char(v);
            LogDraw any;
            PlayDrawing(any, {0, 0, 100, 80}, Drawing{{100, 80}, bad});
            ImageDraw image(100, 80);
            PlayDrawing(image, {0, 0, 100, 80}, Drawing{{100, 80}, bad});
        }
}

TEST(Drawing, TruncatedStreamsStopAtTheFirstIncompleteCommand) {
    DrawingDraw rec(100, 80);
    PaintSample(rec);
    Drawing full = rec.GetResult();
    LogDraw reference;
    PlayDrawing(reference, {0, 0, 100, 80}, full);
    size_t previous = 0;
    for (size_t n = 1; n < full.data.size(); ++n) {
        Drawing cut{full.size, full.data.substr(0, n)};
        LogDraw log;
        PlayDrawing(log, {0, 0, 100, 80}, cut);
        if (log.log.empty()) continue;
        // Whatever was drawn is a prefix of the full replay, with its states closed.
        size_t drawn = 0;
        while (drawn < log.log.size() && log.log[drawn] == reference.log[drawn]) ++drawn;
        // Past the common prefix only closing ends may follow, one for each state still open where
        // the cut stopped the replay.
        for (size_t i = drawn; i < log.log.size(); ++i) EXPECT_EQ(log.log[i], "end");
        // A longer cut must never replay less than a shorter one did.
        EXPECT_GE(drawn, previous);
        previous = drawn;
    }
}

TEST(Drawing, UnbalancedEndStopsTheReplay) {
    std::string data = "\x01";
    data += char(9); // END with nothing open
    data += char(1); // a RECT that must not be drawn
    // The explicit length keeps the zero bytes; built from the bare literal, the string would end
    // at the first one.
    data += std::string("\x00\x00\x02\x02\x00", 5);
    LogDraw log;
    PlayDrawing(log, {0, 0, 10, 10}, Drawing{{10, 10}, data});
    // The stray END does not close the replay's own clip, which is still ended exactly once.
    EXPECT_EQ(log.log, (std::vector<std::string>{"clipoff 0 0 10 10", "end"}));
}

TEST(Drawing, RandomBytesNeverCrashOrRunAway) {
    // The fixed seed gives the same sequence of damaged streams on every run, so a failure can be
    // repeated.
    std::mt19937 rng(1234);
    DrawingDraw rec(100, 80);
    PaintSample(rec);
    std::string valid = rec.GetResult().data;
    for (int round = 0; round < 3000; ++round) {
        std::string data = valid;
        int flips = 1 + int(rng() % 8);
        for (int i = 0; i < flips; ++i) data[rng() % data.size()] = char(rng());
        // Every third round also cuts the stream to a random shorter length, possibly to nothing.
        if (round % 3 == 0) data.resize(rng() % data.size());
        ImageDraw image(20, 20);
        PlayDrawing(image, {0, 0, 20, 20}, Drawing{{100, 80}, data});
        LogDraw log;
        PlayDrawing(log, {0, 0, 20, 20}, Drawing{{100, 80}, data});
        int depth = 0;
        for (const std::string& s : log.log) {
            // Clipoff and offset each open a state and end closes one. The depth may never drop
            // below zero and must return to zero, however the bytes were damaged.
            depth += s.rfind("clipoff", 0) == 0 || s.rfind("offset", 0) == 0;
            depth -= s == "end";
            ASSERT_GE(depth, 0);
        }
        ASSERT_EQ(depth, 0);
    }
}

TEST(Drawing, NestingAndCommandCountAreLimited) {
    // Twenty levels, each a rectangle and the level below: only the first nine are replayed.
    Drawing level;
    for (int depth = 0; depth < 20; ++depth) {
        DrawingDraw up(10, 10);
        up.DrawRect(0, 0, 10, 10, Color(0, 0, 0));
        if (!level.IsEmpty()) up.DrawDrawing(0, 0, 10, 10, level);
        level = up.GetResult();
    }
    LogDraw log;
    PlayDrawing(log, {0, 0, 10, 10}, level);
    // Each level has the same size as the one inside it, so nothing is scaled and every replayed
    // level logs this same entry. Nine means the outermost drawing and eight nested in it.
    EXPECT_EQ(std::count(log.log.begin(), log.log.end(), "rect 0 0 10 10 0"), 9);

    // One replay runs at most 2^20 commands.
    DrawingDraw many(10, 10);
    for (int i = 0; i < (1 << 20) + 100; ++i) many.DrawRect(0, 0, 1, 1, Color(0, 0, 0));
    LogDraw counted;
    PlayDrawing(counted, {0, 0, 10, 10}, many.GetResult());
    // The two extra entries are the enclosing clipoff and end, which do not count towards the
    // limit; the surplus 100 rectangles are dropped.
    EXPECT_EQ(counted.log.size(), size_t(1 << 20) + 2);
    EXPECT_EQ(counted.log.back(), "end");
}

TEST(DrawingDraw, TracksItsClipForIsPainting) {
    DrawingDraw rec(50, 50);
    EXPECT_TRUE(rec.IsPainting(0, 0, 10, 10));
    EXPECT_FALSE(rec.IsPainting(50, 0, 10, 10));
    rec.Clipoff(10, 10, 10, 10);
    EXPECT_TRUE(rec.IsPainting(0, 0, 1, 1));
    // Coordinates are now relative to the clip's corner, so 10, 10 lies just outside an area 10
    // wide and high.
    EXPECT_FALSE(rec.IsPainting(10, 10, 5, 5));
    rec.End();
    rec.End(); // unbalanced: not recorded
    LogDraw log;
    PlayDrawing(log, {0, 0, 50, 50}, rec.GetResult());
    EXPECT_EQ(log.log.size(), 4u); // clipoff, clipoff, end, end
}

TEST(DrawingDraw, StreamIsCompact) {
    DrawingDraw rec(100, 100);
    for (int i = 0; i < 100; ++i) rec.DrawRect(i, i, 10, 10, Color(0, 0, 0));
    // Opcode, four small coordinates and a colour: a handful of bytes each.
    EXPECT_LT(rec.GetResult().data.size(), 100u * 8);
}

} // namespace
